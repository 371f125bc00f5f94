/*
 * Shrinks pictures to fit the tag picture size, decodes picture bytes into an image and encodes
 * images as JPEG. Encoding paints the scaled picture onto an opaque white canvas first, so
 * transparent areas come out white.
 */
#include "tags/TagPicture_zv.h"

#include <QBuffer>
#include <QPainter>

namespace {
constexpr int kJpegQuality = 90;
}

QImage ScaleToTagPicture(const QImage& image) {
    // Pictures that already fit are returned unscaled, so small images are never enlarged.
    if (image.isNull() || (image.width() <= kTagPictureSize && image.height() <= kTagPictureSize)) return image;
    return image.scaled(kTagPictureSize, kTagPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage DecodeTagPicture(QByteArrayView bytes) {
    if (bytes.isEmpty()) return {};
    QImage image;
    if (!image.loadFromData(bytes)) return {};
    return ScaleToTagPicture(image);
}

QByteArray EncodeTagPictureJpeg(const QImage& image) {
    if (image.isNull()) return {};
    const QImage scaled = ScaleToTagPicture(image);
    QImage opaque(scaled.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, scaled);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty result signals that encoding failed.
    if (!opaque.save(&buffer, "JPEG", kJpegQuality)) return {};
    return bytes;
}
