#pragma once
// TzvRibbon: the command bar across the top of the main window. An application menu button, a
// quick-access bar, tabs of groups of tool buttons (large: icon over text; small: icon beside
// text, three to a column), group captions with an optional caption button, screen tips (title
// and description), a help button and collapsing of the groups (ShowTabGroups).
//
// Every button binds to a command's QAction (QToolButton::setDefaultAction) and follows its
// visibility, so a command nobody offers shows no button. A group whose buttons are all hidden
// hides itself.
//
// Thread: main.

#include <QFrame>
#include <QString>
#include <QToolButton>
#include <QWidget>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;

/// Title and description shown when the pointer rests on a ribbon item.
struct TzvScreenTip {
    QString Title;
    QString Description;
};

/// A tool button that shows a screen tip instead of a plain tool tip.
class TzvRibbonButton : public QToolButton {
    Q_OBJECT
public:
    explicit TzvRibbonButton(QWidget* parent = nullptr);
    void SetScreenTip(const TzvScreenTip& tip) { tip_ = tip; }
    const TzvScreenTip& ScreenTip() const { return tip_; }
    /// Binds to action and hides itself while the action is invisible.
    void Bind(QAction* action);
    /// The rich text of the tip as shown.
    QString ScreenTipText() const;

protected:
    bool event(QEvent* event) override;

private:
    TzvScreenTip tip_;
};

class TzvRibbonGroup : public QFrame {
    Q_OBJECT
public:
    explicit TzvRibbonGroup(const QString& caption, QWidget* parent = nullptr);

    /// A large button (32 px image over the caption).
    TzvRibbonButton* AddLarge(QAction* action, const TzvScreenTip& tip = {});
    /// A small button (16 px image beside the caption); three stack in a column.
    TzvRibbonButton* AddSmall(QAction* action, const TzvScreenTip& tip = {});
    /// Any widget, such as the filter box, in a column of its own.
    void AddWidget(QWidget* widget);
    /// A vertical line between item groups; the next small button starts a new column.
    void AddSeparator();
    /// The small button at the right of the caption, which opens the group's dialog.
    TzvRibbonButton* AddCaptionButton(const QString& hint, const TzvScreenTip& tip);

    void SetCaption(const QString& caption);
    QString Caption() const;
    /// Shows the group when at least one of its buttons or widgets is visible.
    void UpdateVisibility();

private:
    void NewColumn();
    TzvRibbonButton* NewButton(QAction* action, const TzvScreenTip& tip, bool large);
    QHBoxLayout* items_ = nullptr;
    QGridLayout* column_ = nullptr;
    int columnRows_ = 0;
    QLabel* caption_ = nullptr;
    QHBoxLayout* captionRow_ = nullptr;
    QList<QWidget*> members_;
};

class TzvRibbon : public QWidget {
    Q_OBJECT
public:
    explicit TzvRibbon(QWidget* parent = nullptr);

    QMenu* ApplicationMenu() const { return appMenu_; }
    TzvRibbonButton* AddQuickAccess(QAction* action, const TzvScreenTip& tip = {});
    /// The group, appended to the tab of that caption (created on first use).
    TzvRibbonGroup* AddGroup(const QString& tab, const QString& caption);
    TzvRibbonButton* HelpButton() const { return help_; }

    int TabCount() const;
    QString TabText(int index) const;
    int ActiveTab() const;
    void SetActiveTab(int index);

    bool ShowTabGroups() const { return showTabGroups_; }
    void SetShowTabGroups(bool show);

    /// Re-checks which groups have something to show.
    void UpdateGroups();

signals:
    void ShowTabGroupsChanged(bool show);

private:
    QMenu* appMenu_ = nullptr;
    QHBoxLayout* quick_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QToolButton* collapse_ = nullptr;
    TzvRibbonButton* help_ = nullptr;
    bool showTabGroups_ = true;
    QList<TzvRibbonGroup*> groups_;
};
