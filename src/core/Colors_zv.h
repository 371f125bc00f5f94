#pragma once
// Colour helpers for owner drawing. Colours are QColor; the stored 32-bit form (red in the low
// byte, top byte 0xFF for a system colour) converts with ColorFromStored/ColorToStored.
//
// Thread: any for the value functions; painting on the painter's thread.

#include <QColor>
#include <QPainter>
#include <QRect>

/// Converts a stored colour (0x00BBGGRR, or 0xFF0000nn for system colour nn) to a QColor.
QColor ColorFromStored(qint32 stored);
/// The stored form of a plain colour.
qint32 ColorToStored(const QColor& color);

/// Each channel scaled to percent of its value.
QColor DarkenColor(const QColor& color, int percent);
/// Each channel moved percent of the way toward white.
QColor LightenColor(const QColor& color, int percent);
/// Fills rect with a two-colour gradient in at most 256 bands.
void GradientFill(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to, bool vertical);
/// Fills rect from colour a to b through a middle band offset by percent of the extent.
void GradientFillMiddle(QPainter& painter, const QRect& rect, const QColor& a, const QColor& b, int percent,
                        bool vertical);
