#pragma once
// TzvTrayIcon: the main window's tray icon with its hint, balloons and menu, and the rules for
// when it is visible. Without a system tray (headless, or a desktop without one) the icon is
// never shown and the window behaves as with TrayVisible = ivNever; nothing reports an error.
//
// Thread: main.

#include "core/Types_zv.h"

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

class TzvTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TzvTrayIcon(QObject* parent = nullptr);
    ~TzvTrayIcon() override;

    /// The setting as it applies here: ivNever while no system tray is available.
    static zv::TzvItemVisibility Effective(zv::TzvItemVisibility setting);
    /// While the window is shown only ivAlways shows the icon; while it is hidden or minimised
    /// everything but ivNever does.
    static bool ShouldShow(zv::TzvItemVisibility effective, bool windowShown);

    /// Applies the visibility rule for the TrayVisible setting.
    void UpdateVisibility(bool windowShown);
    void SetVisible(bool visible);
    bool IsVisible() const;

    /// The playing track's display text changed: a balloon (when wanted) and the hint. Does
    /// nothing with ivNever, for the same text as last time, or while the track has a status text.
    void PlayingTrackChanged(const QString& displayText, const QString& statusText);
    /// The minimise-to-tray balloon.
    void ShowStillRunning();

    /// The icon's hint as shown.
    QString Hint() const;
    QMenu* Menu() const { return menu_; }

signals:
    void DoubleClicked();

private:
    void ShowBalloon(const QString& title, const QString& text);

    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QString hint_;
};
