/*
 * Wraps one QSystemTrayIcon with a parentless context menu and a remembered hint. Visibility comes
 * from the TrayVisible setting through Effective, then ShouldShow, then SetVisible, and each step
 * can only turn the icon off. PlayingTrackChanged keeps in hint_ the last text it set and uses it
 * to skip repeats. Balloons go out only while the icon is visible and the platform supports
 * messages. A double click on the icon is passed on as DoubleClicked.
 */
#include "ui/TrayIcon_zv.h"

#include "core/AppSettings_zv.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

constexpr int kBalloonTimeout = 2000;

} // namespace

TzvTrayIcon::TzvTrayIcon(QObject* parent) : QObject(parent) {
    icon_ = new QSystemTrayIcon(this);
    QIcon image = QIcon::fromTheme(QStringLiteral("multimedia-player"));
    // Falls back to the application's window icon when the theme has no such icon.
    if (image.isNull()) image = QApplication::windowIcon();
    icon_->setIcon(image);
    hint_ = QStringLiteral("Zevo");
    icon_->setToolTip(hint_);
    // menu_ has no parent, so the destructor deletes it; icon_ is a child of this object and goes
    // with it.
    menu_ = new QMenu;
    menu_->setObjectName(QStringLiteral("zvTrayMenu"));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) emit DoubleClicked();
    });
}

TzvTrayIcon::~TzvTrayIcon() {
    icon_->hide();
    delete menu_;
}

zv::TzvItemVisibility TzvTrayIcon::Effective(zv::TzvItemVisibility setting) {
    return QSystemTrayIcon::isSystemTrayAvailable() ? setting : zv::ivNever;
}

bool TzvTrayIcon::ShouldShow(zv::TzvItemVisibility effective, bool windowShown) {
    // With the window shown, only ivAlways shows the icon; with the window hidden, every value
    // except ivNever shows it.
    if (windowShown) return effective == zv::ivAlways;
    return effective != zv::ivNever;
}

void TzvTrayIcon::UpdateVisibility(bool windowShown) {
    SetVisible(ShouldShow(Effective(TzvAppSettings::Instance().TrayVisible), windowShown));
}

void TzvTrayIcon::SetVisible(bool visible) {
    // Checked again here because SetVisible can be called directly, without going through
    // Effective.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) visible = false;
    if (icon_->isVisible() != visible) icon_->setVisible(visible);
}

bool TzvTrayIcon::IsVisible() const {
    return icon_->isVisible();
}

QString TzvTrayIcon::Hint() const {
    return icon_->toolTip();
}

void TzvTrayIcon::PlayingTrackChanged(const QString& displayText, const QString& statusText) {
    const TzvAppSettings& settings = TzvAppSettings::Instance();
    // Tests the stored setting itself, not Effective. A track that has a status text changes
    // neither the hint nor hint_.
    if (settings.TrayVisible == zv::ivNever || displayText == hint_ || !statusText.isEmpty()) return;
    if (settings.TrayBalloonHints) ShowBalloon(QStringLiteral("Zevo is now playing:"), displayText);
    hint_ = displayText;
    // Qt shows a tray hint as plain text: an ampersand needs no doubling to show once.
    icon_->setToolTip(displayText);
}

void TzvTrayIcon::ShowStillRunning() {
    ShowBalloon(QStringLiteral("Zevo is still running"),
                QStringLiteral("Zevo is minimized to the tray. Doubleclick on the Zevo logo to "
                               "show Zevo again."));
}

void TzvTrayIcon::ShowBalloon(const QString& title, const QString& text) {
    // A hidden icon, or a platform without message support, drops the balloon without any notice.
    if (icon_->isVisible() && QSystemTrayIcon::supportsMessages())
        icon_->showMessage(title, text, QSystemTrayIcon::Information, kBalloonTimeout);
}
