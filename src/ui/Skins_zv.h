#pragma once
// The skin controller: the skins "Black", "Blue" and "Silver" as a palette plus a style sheet,
// applied to the whole application from the SkinName setting at start and on
// ZM_APPSETTINGSCHANGED. Widgets take their colours from palette roles and object names, so a
// skin reaches them without knowing it; own controls that paint gradients ask SkinColor.
//
// Thread: main.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

/// The skins the program carries, in the order the settings dialog lists them.
QStringList SkinNames();
/// The palette of a skin; an unknown name gives the one of "Black".
QPalette SkinPalette(const QString& name);
/// Applies the skin to the application (style, palette, style sheet). An unknown name applies
/// "Black". Does nothing when that skin is applied already.
void ApplySkin(const QString& name);
/// The skin applied last ("" before the first).
QString CurrentSkin();
/// A named colour of the current skin: "ContainerBorderColor", "ContainerHighlightBorderColor",
/// "ContentColor", "ContentOddColor", "ContentEvenColor". Unknown names give the button face.
QColor SkinColor(const QString& name);
