#pragma once
// Tag pictures: decoding image bytes, scaling to the 150 x 150 box, and the JPEG that Zevo
// stores in its "APIC" frames.
//
// Thread: any (QImage needs no GUI).

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

/// The side of the square that tag pictures are scaled to fit, in pixels.
inline constexpr int kTagPictureSize = 150;

/// image scaled down to fit kTagPictureSize x kTagPictureSize, aspect ratio kept; an image that
/// already fits is returned unchanged (never enlarged).
QImage ScaleToTagPicture(const QImage& image);
/// Decodes image bytes (any format Qt reads) and scales them to fit; a null image when the
/// bytes are not an image.
QImage DecodeTagPicture(QByteArrayView bytes);
/// The JPEG bytes of image scaled to fit, with transparency flattened onto white; empty for a
/// null image.
QByteArray EncodeTagPictureJpeg(const QImage& image);
