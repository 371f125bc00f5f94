/*
 * Resolves a skin name to one of three fixed colour tables and turns that table into an
 * application palette and a style sheet. ApplySkin looks the name up case-insensitively, with
 * unknown names falling back to the first table. It stores the resolved name in gCurrent, then
 * sets the Fusion style, the palette and the style sheet, and skips all of that when the same skin
 * is already applied. SkinColor always reads the table named by gCurrent.
 */
#include "ui/Skins_zv.h"

#include <QApplication>
#include <QStyleFactory>

namespace {

// One row per skin. Each QRgb holds a 0xRRGGBB value that SkinPalette copies into the palette role
// of the same name; Border, HighlightBorder and Mid also feed the Dark, Link and Mid roles and the
// style sheet.
struct TzvSkin {
    const char* Name;
    QRgb Window, WindowText, Base, AlternateBase, Text, Button, ButtonText, Highlight, HighlightedText,
        Border, HighlightBorder, Mid;
};

// Black: dark panels with light text around light content (lists, edit boxes), so the grids'
// dark text colours (normal, playing, new) stay readable; Blue and Silver: light, with blue or
// grey accents.
const TzvSkin kSkins[] = {
    {"Black", 0x2b2b2b, 0xe8e8e8, 0xfbfbfb, 0xededed, 0x1a1a1a, 0x3a3a3a, 0xf0f0f0, 0xd07a1c, 0xffffff,
     0x505050, 0xd07a1c, 0x454545},
    {"Blue", 0xdbe6f4, 0x15305a, 0xffffff, 0xeef3fa, 0x10203a, 0xc5d7ee, 0x15305a, 0x3a78c4, 0xffffff,
     0x8fb0d8, 0x3a78c4, 0xaec6e6},
    {"Silver", 0xe6e7ea, 0x222222, 0xffffff, 0xf2f2f4, 0x1a1a1a, 0xd4d6db, 0x222222, 0x7a8596, 0xffffff,
     0xa8acb4, 0x6c7686, 0xc2c5cb},
};

// Canonical spelling of the last applied skin, taken from the table rather than from the caller,
// so "black" and "Black" count as the same skin.
QString gCurrent;

// Matching ignores case, so "silver" finds "Silver". Any name not in the table, including an empty
// one, gives kSkins[0].
const TzvSkin& Skin(const QString& name) {
    for (const TzvSkin& skin : kSkins) {
        if (name.compare(QLatin1String(skin.Name), Qt::CaseInsensitive) == 0) return skin;
    }
    return kSkins[0];
}

// QString::arg with several strings fills %1 to %4 in argument order: border, accent, window and
// button colour. The #zv... selectors reach only widgets carrying those object names.
QString StyleSheet(const TzvSkin& s) {
    const QString border = QColor(s.Border).name();
    const QString accent = QColor(s.HighlightBorder).name();
    const QString window = QColor(s.Window).name();
    const QString button = QColor(s.Button).name();
    return QStringLiteral(
               "#zvRibbonPages { background: %3; border-top: 1px solid %1; border-bottom: 1px solid %1; }"
               "#zvRibbonGroup { border: 1px solid %1; border-radius: 3px; background: %4; }"
               "#zvRibbonGroupCaption { color: palette(window-text); }"
               "#zvRibbonTabs::tab { padding: 3px 12px; border: 1px solid %1;"
               " border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px;"
               " background: %4; color: palette(button-text); }"
               "#zvRibbonTabs::tab:selected { background: %3; border-bottom: 2px solid %2; }"
               "#zvApplicationButton { padding: 2px 16px 2px 8px; font-weight: bold; }"
               "QSplitter::handle { background: %1; }"
               "QStatusBar::item { border: none; }"
               "QStatusBar QLabel { padding: 0 3px; border-left: 1px solid %1; }")
        .arg(border, accent, window, button);
}

} // namespace

QStringList SkinNames() {
    QStringList names;
    for (const TzvSkin& skin : kSkins)
        names << QLatin1String(skin.Name);
    return names;
}

QPalette SkinPalette(const QString& name) {
    const TzvSkin& s = Skin(name);
    QPalette p;
    p.setColor(QPalette::Window, QColor(s.Window));
    p.setColor(QPalette::WindowText, QColor(s.WindowText));
    p.setColor(QPalette::Base, QColor(s.Base));
    p.setColor(QPalette::AlternateBase, QColor(s.AlternateBase));
    p.setColor(QPalette::Text, QColor(s.Text));
    p.setColor(QPalette::Button, QColor(s.Button));
    p.setColor(QPalette::ButtonText, QColor(s.ButtonText));
    p.setColor(QPalette::Highlight, QColor(s.Highlight));
    p.setColor(QPalette::HighlightedText, QColor(s.HighlightedText));
    p.setColor(QPalette::ToolTipBase, QColor(s.Base));
    p.setColor(QPalette::ToolTipText, QColor(s.Text));
    // Half way between the text and its background: visibly a hint, still readable.
    const QColor text(s.Text), base(s.Base);
    // Each channel is the mean of text and base. For Black, red is (0x1a + 0xfb) / 2 = (26 + 251)
    // / 2 = 138, giving 0x8a8a8a.
    p.setColor(QPalette::PlaceholderText,
               QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                      (text.blue() + base.blue()) / 2));
    p.setColor(QPalette::Mid, QColor(s.Mid));
    p.setColor(QPalette::Dark, QColor(s.Border));
    p.setColor(QPalette::Light, QColor(s.Button).lighter(120));
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(s.HighlightBorder));
    // Compares the whole RGB value as one number, so Black's window 0x2b2b2b counts as dark and
    // gets Mid lightened to 160 %. Blue's 0xdbe6f4 counts as light, so lighter(80) darkens Mid
    // instead.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(s.Mid).lighter(s.Window < 0x808080 ? 160 : 80));
    return p;
}

void ApplySkin(const QString& name) {
    const TzvSkin& skin = Skin(name);
    const QString chosen = QLatin1String(skin.Name);
    // Comparing the resolved name means an unknown name is skipped once Black is already applied.
    if (chosen == gCurrent) return;
    gCurrent = chosen;
    // Fusion draws every control from the palette, so the skin's colours reach all of them.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(SkinPalette(chosen));
    qApp->setStyleSheet(StyleSheet(skin));
}

QString CurrentSkin() {
    return gCurrent;
}

QColor SkinColor(const QString& name) {
    // Reads gCurrent rather than taking a skin, so before the first ApplySkin this resolves to the
    // first table. An unmatched colour name falls back to the application palette's button colour,
    // which is the skin's Button after ApplySkin.
    const TzvSkin& s = Skin(gCurrent);
    if (name == QLatin1String("ContainerBorderColor")) return QColor(s.Border);
    if (name == QLatin1String("ContainerHighlightBorderColor")) return QColor(s.HighlightBorder);
    if (name == QLatin1String("ContentColor")) return QColor(s.Window);
    if (name == QLatin1String("ContentOddColor")) return QColor(s.Base);
    if (name == QLatin1String("ContentEvenColor")) return QColor(s.AlternateBase);
    return QApplication::palette().color(QPalette::Button);
}
