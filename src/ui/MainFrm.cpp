/*
 * Builds and runs the main window: a ribbon over a clickable splitter, with the four main pages on
 * the left. The right side holds the player or the tag editor, an optional gadget and the Queue
 * and History tabs. Panels are made on demand through TzvPanelRegistry, so a kind nobody
 * registered hides its tab or command. SetMainPanel, SetRightPanel and SetGadget each deactivate
 * the old panel, create or reuse the new one and keep the matching commands checked. Program
 * messages arrive as TzvMessageEvent and WndProc sends them on to the status bar, tray, player and
 * window state; placement and panel choices are read from TzvMainFormSettings at construction and
 * written back once in closeEvent.
 */
#include "ui/MainFrm.h"

#include "core/AppSettings_zv.h"
#include "core/Core_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "engine/Engine_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/DBMaintainer_zv.h"
#include "ui/BaseForm_zv.h"
#include "ui/Commands_zv.h"
#include "ui/ExceptionDisplay_zv.h"
#include "ui/FormInterfaces_zv.h"
#include "ui/KeyboardHook_zv.h"
#include "ui/MainRibbon_zv.h"
#include "ui/PanelRegistry_zv.h"
#include "ui/Skins_zv.h"
#include "ui/StatusBar_zv.h"
#include "ui/TrayIcon_zv.h"
#include "ui/WindowPlacement_zv.h"
#include "ui/ribbon/Ribbon_zv.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Compared with the wParam of WM_SYSCOMMAND in WndProc to choose between minimising and restoring.
constexpr WPARAM kScMinimize = 61472;
constexpr WPARAM kScRestore = 61728;
// Minimum widths of the right panel; the tag editor needs the wider one, and SetRightPanel widens
// the splitter's right side to match.
constexpr int kPlayerMinimum = 275;
constexpr int kTagEditorMinimum = 315;
// The first window is wide enough for every ribbon group of the "Start" tab with its captions;
// the user may still make it as small as the minimum size.
constexpr QSize kDefaultSize(1024, 640);

// Indexed by page, so page i shows main kind i+1: index 0 is the library and index 3 the
// visualisation.
const TzvPanelKind kMainPanelKinds[4] = {TzvPanelKind::Database, TzvPanelKind::CD, TzvPanelKind::Radio,
                                         TzvPanelKind::Visualization};

// Gadget kinds 1..5 and their panels; the compressor has none.
bool GadgetPanelKind(TzvMainFormSettings::TzvSettingsFormType kind, TzvPanelKind& panel) {
    // Returns false for sfNone and sfCompressor, so no gadget widget is created for either.
    switch (kind) {
    case TzvMainFormSettings::sfEqualizer:
        panel = TzvPanelKind::Equalizer;
        return true;
    case TzvMainFormSettings::sfCrossFader:
        panel = TzvPanelKind::CrossFader;
        return true;
    case TzvMainFormSettings::sfRandomSettings:
        panel = TzvPanelKind::RandomSettings;
        return true;
    case TzvMainFormSettings::sfPlayerControls:
        panel = TzvPanelKind::PlayerControls;
        return true;
    default:
        return false;
    }
}

QString MessageText(LPARAM lParam) {
    // lParam carries a pointer to zero-terminated UTF-16 text; a zero lParam gives an empty
    // string.
    return lParam ? QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)) : QString();
}

// Application command numbers of the media keys: next, previous, stop, play/pause.
int MediaKeyCommand(int key) {
    // These numbers match the cases of WM_APPCOMMAND in WndProc; 0 means the key is not a media
    // key.
    switch (key) {
    case Qt::Key_MediaNext:
        return 11;
    case Qt::Key_MediaPrevious:
        return 12;
    case Qt::Key_MediaStop:
        return 13;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
        return 14;
    default:
        return 0;
    }
}

void Log(const QString& text) {
    WriteLog(text, QStringLiteral("MainForm"));
}

// Tells a click from a drag: a press and release with at most 3 pixels of Manhattan movement in
// between raises HandleClicked on the splitter.
class TzvClickHandle : public QSplitterHandle {
public:
    TzvClickHandle(Qt::Orientation orientation, TzvClickSplitter* parent)
        : QSplitterHandle(orientation, parent), owner_(parent) {
        setToolTip(QStringLiteral("Click the splitter to show or hide the right panel"));
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        pressed_ = e->position().toPoint();
        moved_ = false;
        QSplitterHandle::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if ((e->position().toPoint() - pressed_).manhattanLength() > 3) moved_ = true;
        QSplitterHandle::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The base class finishes its drag handling before the click is reported.
        QSplitterHandle::mouseReleaseEvent(e);
        if (!moved_ && e->button() == Qt::LeftButton) emit owner_->HandleClicked();
    }

private:
    TzvClickSplitter* owner_;
    QPoint pressed_;
    bool moved_ = false;
};

} // namespace

QSplitterHandle* TzvClickSplitter::createHandle() {
    // Every handle the splitter makes is a click handle, so each one can toggle the right panel.
    return new TzvClickHandle(orientation(), this);
}

// ---- Construction

TzvMainForm::TzvMainForm(QWidget* parent)
    : QMainWindow(parent), settings_(MakeZevoObject<TzvMainFormSettings>()) {
    Log(QStringLiteral("Creating MainForm"));
    setObjectName(QStringLiteral("zvMainForm"));
    setWindowTitle(QStringLiteral("Zevo - Enjoy Music!"));
    setMinimumSize(700, 540);
    resize(kDefaultSize);
    // Commands reach the main window through the data module, so the window is registered there
    // before the commands are connected.
    TzvCommandsDataModule::Instance().SetMainWindow(this);
    ApplySkin(TzvAppSettings::Instance().SkinName);

    BuildLayout();
    BuildRibbon();
    ConnectCommands();
    // Called with false before the window is shown, so only position and size apply here;
    // maximising waits for the first showEvent.
    RestorePlacement(false);
    Register(this, QStringLiteral("TzvMainForm"));

    ribbon_->SetShowTabGroups(settings_->ShowTabGroups);
    ribbon_->SetActiveTab(0);

    // Queue and History are created at once, each in its tab.
    const std::pair<TzvPanelKind, QString> lists[] = {{TzvPanelKind::Queue, QStringLiteral("Queue")},
                                                      {TzvPanelKind::History, QStringLiteral("History")}};
    // Each list is created inside RunGuarded, so a failing panel shows its error and leaves an
    // empty tab instead of stopping construction.
    for (const auto& [kind, caption] : lists) {
        if (!TzvPanelRegistry::Has(kind)) continue;
        auto* host = new QWidget;
        host->setObjectName(QStringLiteral("zvListHost") + caption);
        listTabs_->addTab(host, caption);
        RunGuarded(this, [&] { TzvPanelRegistry::Create(kind, host); });
    }
    // The tab strip is hidden when neither list kind is registered.
    listTabs_->setVisible(listTabs_->count() > 0);

    try {
        // A failing right panel falls back to none, and the code below then tries the player.
        SetRightPanel(settings_->RightPanelForm);
    } catch (const std::exception&) {
        SetRightPanel(TzvMainFormSettings::rpfNone);
    }
    try {
        // The library panel is made first even when another page was saved; if this fails, there
        // is no main panel, and the library is tried again at the end.
        SetMainPanel(TzvMainFormSettings::mpfDatabase);
        if (settings_->MainPanelForm != TzvMainFormSettings::mpfDatabase)
            SetMainPanel(settings_->MainPanelForm);
    } catch (const std::exception& e) {
        Log(QStringLiteral("Exception in loading database form: ") + QString::fromLocal8Bit(e.what()));
        mainKind_ = TzvMainFormSettings::mpfNone;
    }
    try {
        // A failing gadget is forgotten; creating_ is still true, so SetGadget does not swap the
        // tag editor out here.
        SetGadget(settings_->SettingForm);
    } catch (const std::exception&) {
        gadgetKind_ = TzvMainFormSettings::sfNone;
    }
    if (rightKind_ == TzvMainFormSettings::rpfNone) SetRightPanel(TzvMainFormSettings::rpfPlayer);
    if (mainKind_ == TzvMainFormSettings::mpfNone) SetMainPanel(TzvMainFormSettings::mpfDatabase);

    // The right side gets the saved width and the pages get the rest, at least 1 pixel: with a
    // window width of 1024 and 275 saved, the sizes are 749 and 275.
    splitter_->setSizes({qMax(1, width() - settings_->SplitRightPanel), settings_->SplitRightPanel});

    if (TzvAppSettings::Instance().KeyboardHook && !InstallKeyboardHook()) {
        // Without a session bus (a start over ssh, as a service) there are no media keys; that is
        // worth a notice in the status bar and the log, not a box that holds the start.
        statusText_ = QStringLiteral("Could not install Keyboardhook. Media keys need a session bus.");
        Log(statusText_);
        statusBar_->SetPanelText(2, statusText_);
    }

    // Startup play is only armed when the player is not already playing; StartupPlayTick then
    // waits for the library to load.
    startupTimer_.setSingleShot(true);
    startupTimer_.setInterval(kStartupPlayDelay);
    connect(&startupTimer_, &QTimer::timeout, this, &TzvMainForm::StartupPlayTick);
    const TzvPlayer* player = TzvPlayer::Existing();
    if (TzvAppSettings::Instance().StartupPlay && !(player && (player->EngineState() & esPlaying)))
        startupTimer_.start();

    // Installed application-wide so that F3, Esc and media keys are seen before the focused child
    // handles them; eventFilter limits them to widgets in this window.
    qApp->installEventFilter(this);
    // From here on, tab and gadget changes take full effect; UpdateWindowCommands then sets the
    // first enabled states.
    creating_ = false;
    UpdateWindowCommands();
}

TzvMainForm::~TzvMainForm() {
    // The panels go with the child widgets after this body: they must not call back into a
    // window that is half gone.
    if (gadget_) disconnect(gadget_, nullptr, this, nullptr);
    // Keeps currentChanged of the pages from reaching SetMainPanel while the pages are torn down.
    disconnect(pages_, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    UnInstallKeyboardHook();
    Unregister(this);
    // Clears the data module's window pointer only if it still points to this window.
    if (TzvCommandsDataModule* commands = TzvCommandsDataModule::Existing()) {
        if (commands->MainWindow() == this) commands->SetMainWindow(nullptr);
    }
    delete encoderWindow_;
}

void TzvMainForm::BuildLayout() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ribbon_ = new TzvRibbon(central);
    column->addWidget(ribbon_);

    splitter_ = new TzvClickSplitter(Qt::Horizontal, central);
    splitter_->setObjectName(QStringLiteral("zvSplitter"));
    // Neither side can be collapsed by dragging; the right panel is hidden and shown only by
    // clicking the handle.
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(6);
    column->addWidget(splitter_, 1);

    pages_ = new QTabWidget(splitter_);
    pages_->setObjectName(QStringLiteral("pcMain"));
    pages_->setTabPosition(QTabWidget::South);
    pages_->setDocumentMode(true);
    const QString captions[4] = {QStringLiteral("Music library"), QStringLiteral("CD player"),
                                 QStringLiteral("Internet radio"), QStringLiteral("Visualization")};
    const char* icons[4] = {"folder-music", "media-optical", "network-wireless", "applications-graphics"};
    for (int i = 0; i < 4; ++i) {
        pageHosts_[i] = new QWidget;
        pageHosts_[i]->setObjectName(QStringLiteral("zvPage%1").arg(i));
        pages_->addTab(pageHosts_[i], QIcon::fromTheme(QLatin1String(icons[i])), captions[i]);
        // Tabs of kinds nobody registered stay hidden; SetMainPanel shows a page when it becomes
        // active.
        pages_->setTabVisible(i, TzvPanelRegistry::Has(kMainPanelKinds[i]));
    }
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        // Tab index i maps to main kind i+1. The change is ignored during construction and for
        // index -1, which QTabWidget reports when it has no current tab.
        if (!creating_ && index >= 0) RunGuarded(this, [&] { SetMainPanel(MainKind(index + 1)); });
    });

    rightPanel_ = new QWidget(splitter_);
    rightPanel_->setObjectName(QStringLiteral("zvRightPanel"));
    rightPanel_->setMinimumWidth(kPlayerMinimum);
    auto* right = new QVBoxLayout(rightPanel_);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    playerArea_ = new QWidget(rightPanel_);
    playerArea_->setObjectName(QStringLiteral("zvPlayerArea"));
    auto* playerColumn = new QVBoxLayout(playerArea_);
    playerColumn->setContentsMargins(0, 0, 0, 0);
    playerColumn->setSpacing(2);
    playerHost_ = new QWidget(playerArea_);
    playerHost_->setObjectName(QStringLiteral("zvPlayerHost"));
    gadgetHost_ = new QWidget(playerArea_);
    gadgetHost_->setObjectName(QStringLiteral("zvGadgetHost"));
    // The gadget host stays hidden until SetGadget creates a gadget in it.
    gadgetHost_->hide();
    playerColumn->addWidget(playerHost_);
    playerColumn->addWidget(gadgetHost_);
    right->addWidget(playerArea_);
    tagEditorArea_ = new QWidget(rightPanel_);
    tagEditorArea_->setObjectName(QStringLiteral("zvTagEditorArea"));
    tagEditorArea_->hide();
    right->addWidget(tagEditorArea_, 1);
    listTabs_ = new QTabWidget(rightPanel_);
    listTabs_->setObjectName(QStringLiteral("zvListTabs"));
    listTabs_->setTabPosition(QTabWidget::South);
    listTabs_->setDocumentMode(true);
    // The tag editor area and the list tabs share the spare height, while the player area keeps
    // its own size.
    right->addWidget(listTabs_, 1);
    right->addStretch(0);

    splitter_->addWidget(pages_);
    splitter_->addWidget(rightPanel_);
    // When the window is resized, the pages take the extra width and the right panel keeps its
    // size.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    connect(splitter_, &TzvClickSplitter::HandleClicked, this, &TzvMainForm::ToggleRightPanel);
    setCentralWidget(central);

    statusBar_ = new TzvStatusBar(this);
    setStatusBar(statusBar_);

    tray_ = new TzvTrayIcon(this);
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    QMenu* menu = tray_->Menu();
    // The tray menu reuses the data module's actions, so their enabled and checked states need no
    // separate handling here.
    for (QAction* action : {c.actBack, c.actPlay, c.actPause, c.actNext, c.actStop})
        menu->addAction(action);
    menu->addSeparator();
    menu->addAction(c.actMute);
    menu->addSeparator();
    menu->addAction(c.actShowZevo);
    menu->addAction(c.actHideZevo);
    menu->addSeparator();
    menu->addAction(c.actAddPlayingTrackToLog);
    menu->addSeparator();
    menu->addAction(c.actExitZevo);
    connect(tray_, &TzvTrayIcon::DoubleClicked, this, [this] {
        TzvCommandsDataModule& commands = TzvCommandsDataModule::Instance();
        (WindowShown() ? commands.actHideZevo : commands.actShowZevo)->trigger();
        raise();
        activateWindow();
    });
}

void TzvMainForm::BuildRibbon() {
    const TzvMainRibbon parts = BuildMainRibbon(ribbon_);
    filterBox_ = parts.Filter;
    activeListGroup_ = parts.ActiveList;
    const std::pair<TzvRibbonButton*, TzvDialogKind> dialogs[] = {
        {parts.SmartVolumeSettings, TzvDialogKind::SmartVolumeSettings},
        {parts.TagSettings, TzvDialogKind::TagSettings},
        {parts.EncoderSettings, TzvDialogKind::EncoderSettings}};
    for (const auto& [button, kind] : dialogs) {
        // Dialog buttons are hidden when no dialog of their kind is registered.
        button->setVisible(TzvPanelRegistry::HasDialog(kind));
        // kind is copied into the lambda so that the lambda does not refer to the loop's binding
        // after the loop ends.
        connect(button, &QToolButton::clicked, this,
                [this, kind = kind] { RunGuarded(this, [&] { TzvPanelRegistry::ShowDialog(kind, this); }); });
    }
    connect(ribbon_->HelpButton(), &QToolButton::clicked, this,
            [] { TzvCommandsDataModule::Instance().actZevoSupport->trigger(); });

    // Each keystroke restarts a single-shot timer, so ApplyFilter runs once, kFilterDelay after
    // the last keystroke.
    filterTimer_.setSingleShot(true);
    filterTimer_.setInterval(kFilterDelay);
    connect(&filterTimer_, &QTimer::timeout, this, &TzvMainForm::ApplyFilter);
    connect(filterBox_, &QLineEdit::textChanged, this, [this] { filterTimer_.start(); });
}

void TzvMainForm::ConnectCommands() {
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    // Wraps each effect in RunGuarded and refreshes the window commands afterwards, including when
    // the effect threw.
    auto on = [this](QAction* action, std::function<void()> effect) {
        connect(action, &QAction::triggered, this, [this, effect = std::move(effect)] {
            RunGuarded(this, effect);
            UpdateWindowCommands();
        });
    };
    on(c.actViewEncoder, [this] { ToggleEncoder(); });
    on(c.actViewTagEdit, [this] {
        // The tag-edit command swaps between player and tag editor; from no right panel it goes to
        // the player.
        SetRightPanel(rightKind_ == TzvMainFormSettings::rpfPlayer ? TzvMainFormSettings::rpfTagEditor
                                                                   : TzvMainFormSettings::rpfPlayer);
    });
    on(c.actViewEqualizer, [this] { ToggleGadget(TzvMainFormSettings::sfEqualizer); });
    on(c.actViewCrossFader, [this] { ToggleGadget(TzvMainFormSettings::sfCrossFader); });
    on(c.actViewRandomSettings, [this] { ToggleGadget(TzvMainFormSettings::sfRandomSettings); });
    on(c.actViewPlayerControls, [this] { ToggleGadget(TzvMainFormSettings::sfPlayerControls); });
    on(c.actViewQuickFilter, [this] {
        // Acts on the shown main panel only if that panel offers the quick filter; otherwise the
        // command does nothing.
        if (auto* quick = dynamic_cast<IzvQuickFilter*>(MainPanelForm(mainKind_)))
            quick->SetQuickFilterVisible(!quick->QuickFilterVisible());
    });
    on(c.actViewAlbumInfo, [this] {
        if (auto* preview = dynamic_cast<IzvAlbumPreview*>(MainPanelForm(mainKind_)))
            preview->SetAlbumInfoVisible(!preview->AlbumInfoVisible());
    });
    connect(&c, &TzvCommandsDataModule::Updated, this, &TzvMainForm::UpdateWindowCommands);

    // Commands for panels nobody offers are not shown; the settings dialog is not part of this
    // build. The compressor stays visible and disabled.
    c.actViewEncoder->setVisible(TzvPanelRegistry::Has(TzvPanelKind::Encoder));
    c.actViewTagEdit->setVisible(TzvPanelRegistry::Has(TzvPanelKind::TagEditor));
    c.actViewEqualizer->setVisible(TzvPanelRegistry::Has(TzvPanelKind::Equalizer));
    c.actViewCrossFader->setVisible(TzvPanelRegistry::Has(TzvPanelKind::CrossFader));
    c.actViewRandomSettings->setVisible(TzvPanelRegistry::Has(TzvPanelKind::RandomSettings));
    c.actViewPlayerControls->setVisible(TzvPanelRegistry::Has(TzvPanelKind::PlayerControls));
    c.actViewSettings->setVisible(false);
    const bool library = TzvPanelRegistry::Has(TzvPanelKind::Database);
    c.actViewQuickFilter->setVisible(library);
    c.actViewAlbumInfo->setVisible(library);
    filterBox_->setVisible(library || TzvPanelRegistry::Has(TzvPanelKind::Radio));
    // Refreshes the data module's actions and the ribbon groups after the visibility changes
    // above.
    c.ActionsUpdate();
    ribbon_->UpdateGroups();
}

// ---- Panels

TzvBaseForm* TzvMainForm::MainPanelForm(MainKind kind) const {
    // Returns null for mpfNone and for any kind outside 1 to 4.
    return kind >= 1 && kind <= 4 ? mainPanels_[kind - 1].data() : nullptr;
}

void TzvMainForm::SetMainPanel(MainKind kind) {
    // Reselecting the shown kind does nothing, so Activate is not called twice.
    if (kind == mainKind_) return;
    if (TzvBaseForm* shown = MainPanelForm(mainKind_)) shown->Deactivate();
    mainKind_ = kind;
    if (kind == TzvMainFormSettings::mpfNone) return;
    const int page = kind - 1;
    // A kind nobody offers has no page to show.
    if (!TzvPanelRegistry::Has(kMainPanelKinds[page])) {
        mainKind_ = TzvMainFormSettings::mpfNone;
        return;
    }
    pages_->setTabVisible(page, true);
    // Each page's panel is made once, on first show, and then kept.
    if (!mainPanels_[page])
        mainPanels_[page] = TzvPanelRegistry::Create(kMainPanelKinds[page], pageHosts_[page]);
    TzvBaseForm* form = mainPanels_[page];

    using View = TzvNewFileProvider::View;
    // The visualisation page has no new-file view; it clears status panel 0 instead.
    switch (kind) {
    case TzvMainFormSettings::mpfDatabase:
        TzvNewFileProvider::Instance().SetActiveView(View::Library);
        break;
    case TzvMainFormSettings::mpfCD:
        TzvNewFileProvider::Instance().SetActiveView(View::CD);
        break;
    case TzvMainFormSettings::mpfRadio:
        TzvNewFileProvider::Instance().SetActiveView(View::Radio);
        break;
    default:
        statusBar_->SetPanelText(0, QString());
        break;
    }
    {
        // Blocked so that showing the panel's own filter text does not start the filter timer and
        // apply the text again.
        const QSignalBlocker block(filterBox_);
        auto* filter = dynamic_cast<IzvFilter*>(form);
        filterBox_->setText(filter ? filter->FilterText() : QString());
    }
    if (form) form->Activate();
    // Blocked so that selecting the tab does not come back here through currentChanged.
    const QSignalBlocker block(pages_);
    pages_->setCurrentIndex(page);
}

void TzvMainForm::SetRightPanel(RightKind kind) {
    if (kind == rightKind_) return;
    if (rightKind_ == TzvMainFormSettings::rpfPlayer && player_) player_->Deactivate();
    if (rightKind_ == TzvMainFormSettings::rpfTagEditor && tagEditor_) tagEditor_->Deactivate();
    if (kind == TzvMainFormSettings::rpfPlayer && !player_)
        player_ = TzvPanelRegistry::Create(TzvPanelKind::Player, playerHost_);
    if (kind == TzvMainFormSettings::rpfTagEditor && !tagEditor_) {
        tagEditor_ = TzvPanelRegistry::Create(TzvPanelKind::TagEditor, tagEditorArea_);
        // Without a tag editor the player stays.
        if (!tagEditor_) return;
    }
    // Both areas are hidden first; rpfNone leaves them both hidden.
    playerArea_->hide();
    tagEditorArea_->hide();
    rightKind_ = kind;
    int minimum = kPlayerMinimum;
    if (kind == TzvMainFormSettings::rpfPlayer) {
        playerArea_->show();
        if (player_) player_->Activate();
    } else if (kind == TzvMainFormSettings::rpfTagEditor) {
        minimum = kTagEditorMinimum;
        tagEditorArea_->show();
        tagEditor_->Activate();
    }
    rightPanel_->setMinimumWidth(minimum);
    TzvCommandsDataModule::Instance().actViewTagEdit->setChecked(kind == TzvMainFormSettings::rpfTagEditor);
    // If the right side is narrower than the new minimum, the left side gives up the difference:
    // sizes 800 and 275 become 760 and 315 for the tag editor.
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() == 2 && sizes[1] < minimum)
        splitter_->setSizes({qMax(1, sizes[0] - (minimum - sizes[1])), minimum});
}

void TzvMainForm::SetGadget(GadgetKind kind) {
    if (kind == gadgetKind_) return;
    // The old gadget is cleared and disconnected before it closes, so its destroyed signal cannot
    // reset the new state.
    if (gadget_) {
        TzvBaseForm* old = gadget_;
        gadget_ = nullptr;
        disconnect(old, nullptr, this, nullptr);
        old->hide();
        old->close();
    }
    gadgetKind_ = kind;
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    c.actViewEqualizer->setChecked(kind == TzvMainFormSettings::sfEqualizer);
    c.actViewCrossFader->setChecked(kind == TzvMainFormSettings::sfCrossFader);
    c.actViewCompressor->setChecked(kind == TzvMainFormSettings::sfCompressor);
    c.actViewRandomSettings->setChecked(kind == TzvMainFormSettings::sfRandomSettings);
    c.actViewPlayerControls->setChecked(kind == TzvMainFormSettings::sfPlayerControls);

    TzvPanelKind panel;
    // The compressor and none create nothing, which leaves the host hidden.
    if (GadgetPanelKind(kind, panel)) gadget_ = TzvPanelRegistry::Create(panel, gadgetHost_);
    gadgetHost_->setVisible(gadget_ != nullptr);
    if (gadget_) {
        // The gadget's own close button frees it: forget it then.
        // By then the gadget is only a QWidget: the generation, not the pointer, tells whether
        // it is still the one shown.
        connect(gadget_, &QObject::destroyed, this, [this, generation = ++gadgetGeneration_] {
            // For example, gadget A gets generation 1 and gadget B gets 2; when A is finally
            // destroyed the counter is 2, so A's late signal is ignored.
            if (generation != gadgetGeneration_) return;
            gadget_ = nullptr;
            SetGadget(TzvMainFormSettings::sfNone);
        });
    }
    if (creating_) return;
    // Outside construction, opening a gadget while the tag editor shows swaps to the player and
    // remembers that; closing the gadget swaps back.
    if (kind != TzvMainFormSettings::sfNone && rightKind_ == TzvMainFormSettings::rpfTagEditor) {
        returnToTagEditor_ = true;
        SetRightPanel(TzvMainFormSettings::rpfPlayer);
    } else if (kind == TzvMainFormSettings::sfNone && returnToTagEditor_) {
        returnToTagEditor_ = false;
        SetRightPanel(TzvMainFormSettings::rpfTagEditor);
    }
}

void TzvMainForm::ToggleGadget(GadgetKind kind) {
    // Choosing the open gadget closes it; choosing any other replaces it.
    SetGadget(gadgetKind_ == kind ? TzvMainFormSettings::sfNone : kind);
}

void TzvMainForm::ToggleEncoder() {
    if (encoderWindow_ && encoderWindow_->isVisible()) {
        encoderWindow_->hide();
        return;
    }
    // The ripper/converter is a window of its own, owned by this one and kept once made.
    if (!encoderWindow_) encoderWindow_ = TzvPanelRegistry::Create(TzvPanelKind::Encoder, this);
    // Without a registered encoder, the command does nothing.
    if (!encoderWindow_) return;
    encoderWindow_->show();
    encoderWindow_->raise();
}

void TzvMainForm::ToggleRightPanel() {
    // isHidden is used rather than isVisible, so the toggle also works while the main window
    // itself is hidden.
    rightPanel_->setVisible(rightPanel_->isHidden());
}

bool TzvMainForm::RightPanelShown() const {
    // Reports the panel's own state, whether or not the main window is visible.
    return !rightPanel_->isHidden();
}

// ---- Filter, status bar, window commands

void TzvMainForm::ApplyFilter() {
    // Stopping the timer covers direct calls, so a pending timeout does not apply the same text
    // again.
    filterTimer_.stop();
    // Filters the shown main panel, not the active list.
    if (auto* filter = dynamic_cast<IzvFilter*>(MainPanelForm(mainKind_)))
        RunGuarded(this, [&] { filter->SetFilterText(filterBox_->text()); });
}

void TzvMainForm::RefreshStatusBar() {
    IzvDataForm* list = TzvCommandsDataModule::Instance().ActiveList();
    // With no active list, the count and selection panels are cleared, and the ribbon caption
    // keeps its last list name.
    if (!list) {
        statusBar_->SetPanelText(0, QString());
        statusBar_->SetPanelText(1, QString());
        return;
    }
    activeListGroup_->SetCaption(QStringLiteral("Active list: ") + list->ListName());
    statusBar_->SetPanelText(
        0, TzvStatusBar::CountText(list->ShownCount(), list->TotalCount(), list->ListCaption()));
    statusBar_->SetPanelText(1, TzvStatusBar::SelectionText(list->SelectedCount()));
}

void TzvMainForm::UpdateWindowCommands() {
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    IzvDataForm* list = c.ActiveList();
    // Clear-new, quick-filter and album-info follow the interfaces the active list offers, so a
    // null list disables them.
    auto* status = dynamic_cast<IzvNewStatus*>(list);
    c.actClearNewStatus->setEnabled(status && status->CanClearNewStatus());
    c.actViewEncoder->setChecked(encoderWindow_ && encoderWindow_->isVisible());
    auto* quick = dynamic_cast<IzvQuickFilter*>(list);
    c.actViewQuickFilter->setEnabled(quick != nullptr);
    c.actViewQuickFilter->setChecked(quick && quick->QuickFilterVisible());
    auto* preview = dynamic_cast<IzvAlbumPreview*>(list);
    c.actViewAlbumInfo->setEnabled(preview != nullptr);
    c.actViewAlbumInfo->setChecked(preview && preview->AlbumInfoVisible());
    // The filter is enabled when either the active list or the shown main panel can be filtered.
    const bool filterable =
        dynamic_cast<IzvFilter*>(list) || dynamic_cast<IzvFilter*>(MainPanelForm(mainKind_));
    c.actFilter->setEnabled(filterable);
    filterBox_->setEnabled(filterable);
    ribbon_->HelpButton()->setEnabled(c.actZevoSupport->isEnabled());
    ribbon_->UpdateGroups();
}

// ---- Placement

bool TzvMainForm::WindowShown() const {
    // Being hidden to the tray and being minimised both count as not shown.
    return isVisible() && !isMinimized();
}

void TzvMainForm::CenterOnScreen() {
    setWindowState(Qt::WindowNoState);
    PlaceOnScreen(this, CentredOn(nullptr, kDefaultSize));
}

void TzvMainForm::RestorePlacement(bool showing) {
    const TzvMainFormSettings& s = *settings_;
    // All four values zero is the stored default, meaning no placement has been saved yet.
    if (s.Left == 0 && s.Top == 0 && s.Right == 0 && s.Bottom == 0) {
        if (!showing) CenterOnScreen(); // the first start: on the screen, whatever its size
        if (showing && s.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Right and Bottom are stored exclusive, hence the minus one: left 100 and width 900 are saved
    // as Right 1000, which rebuilds a rectangle 900 wide.
    const QRect rect(QPoint(s.Left, s.Top), QPoint(s.Right - 1, s.Bottom - 1));
    bool onMonitor = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        // A rectangle that touches no current screen is centred instead.
        if (screen->geometry().intersects(rect)) onMonitor = true;
    }
    if (!onMonitor || rect.width() <= 0 || rect.height() <= 0) {
        CenterOnScreen();
        return;
    }
    PlaceOnScreen(this, rect);
    if (showing) setWindowState(s.Maximized ? (windowState() | Qt::WindowMaximized) : Qt::WindowNoState);
}

void TzvMainForm::SavePlacement() {
    TzvMainFormSettings& s = *settings_;
    s.Maximized = isMaximized();
    QRect r = normalGeometry();
    // normalGeometry lets a maximised window save its restored size; geometry is used when
    // normalGeometry is invalid.
    if (!r.isValid()) r = geometry();
    s.Left = r.left();
    s.Top = r.top();
    s.Right = r.left() + r.width();
    s.Bottom = r.top() + r.height();
}

// ---- Tray and minimising

void TzvMainForm::MinimizeToTray() {
    // Guards against the WindowStateChange raised by this method's own minimise.
    if (minimizing_) return;
    minimizing_ = true;
    SavePlacement();
    // With the tray set to never show, the window is only minimised, not hidden.
    const bool toTray = TzvTrayIcon::Effective(TzvAppSettings::Instance().TrayVisible) != zv::ivNever;
    if (toTray) {
        hide();
        tray_->SetVisible(true);
        tray_->ShowStillRunning();
    }
    PostToAll(ZM_WINDOWSTATECHANGED);
    setWindowState(windowState() | Qt::WindowMinimized);
    minimizing_ = false;
    TzvCommandsDataModule::Instance().RequestUpdate();
}

void TzvMainForm::RestoreFromTray() {
    // Clears only the minimised bit, and restores maximising from the last saved placement.
    Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
    if (settings_->Maximized) state |= Qt::WindowMaximized;
    setWindowState(state);
    show();
    raise();
    activateWindow();
    TrayRestoreSteps();
}

void TzvMainForm::TrayRestoreSteps() {
    // The tray icon stays only when it is set to always show.
    if (TzvAppSettings::Instance().TrayVisible != zv::ivAlways) tray_->SetVisible(false);
    PostToAll(ZM_WINDOWSTATECHANGED);
    TzvCommandsDataModule::Instance().RequestUpdate();
}

void TzvMainForm::StartupPlayTick() {
    startupTimer_.stop();
    // Polls until the library database is loaded, restarting the single-shot timer each time, then
    // starts the next track once.
    if (!TzvDBMaintainer::Instance().Loaded()) {
        startupTimer_.start();
        return;
    }
    RunGuarded(this, [] { TzvPlayer::Instance().Next(); });
}

// ---- Events

void TzvMainForm::WndProc(TzvMessage& msg) {
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    switch (msg.Msg) {
    case ZM_PLAYINGTRACKCHANGED:
        if (TzvPlayingTrack* playing = TzvPlayingTrack::Existing())
            tray_->PlayingTrackChanged(playing->ComposedTitle().trimmed(), playing->StatusText());
        break;
    case ZM_ACTIVEGRIDCHANGED:
        // wParam carries the newly active list, or null.
        c.SetActiveList(reinterpret_cast<IzvDataForm*>(msg.wParam));
        RefreshStatusBar();
        UpdateWindowCommands();
        break;
    case ZM_TRACKLISTCHANGED:
    case ZM_GRIDGROUPINGCHANGED:
    case ZM_GRIDFILTERCHANGED:
    case ZM_GRIDSELECTIONCHANGED:
        RefreshStatusBar();
        break;
    case ZM_APPSETTINGSCHANGED:
        ApplySkin(TzvAppSettings::Instance().SkinName);
        tray_->UpdateVisibility(WindowShown());
        break;
    case ZM_STATUSTEXT:
        statusText_ = MessageText(msg.lParam);
        statusBar_->SetPanelText(2, statusText_);
        break;
    case ZM_MAINTENANCETEXT:
        statusBar_->SetPanelText(3, MessageText(msg.lParam));
        break;
    case ZM_SAVESTATE:
        statusBar_->SetSaveState(int(msg.wParam));
        break;
    case ZM_PROGRESS:
        statusBar_->SetProgress(int(msg.wParam), int(msg.lParam));
        break;
    case ZM_SHOWMAINWINDOW:
        show();
        setWindowState(settings_->Maximized ? Qt::WindowMaximized : Qt::WindowNoState);
        TrayRestoreSteps();
        break;
    case WM_SYSCOMMAND:
        if (msg.wParam == kScMinimize) MinimizeToTray();
        if (msg.wParam == kScRestore) RestoreFromTray();
        break;
    case WM_APPCOMMAND:
        RunGuarded(this, [&] {
            // The command number sits in the high 16 bits of lParam: Key_MediaNext posts 11 << 16,
            // which this extracts back to 11 and plays the next track.
            switch ((quint32(msg.lParam) >> 16) & 0xFFFF) {
            case 11:
                TzvPlayer::Instance().Next();
                break;
            case 12:
                TzvPlayer::Instance().Previous();
                break;
            case 13:
                TzvPlayer::Instance().Stop();
                break;
            case 14:
                TzvPlayer::Instance().PlayPause();
                break;
            default:
                break;
            }
        });
        break;
    case WM_QUERYENDSESSION:
        // The window closes during the query and answers with a result of 1.
        close();
        msg.Result = 1;
        break;
    default:
        break;
    }
}

bool TzvMainForm::event(QEvent* event) {
    if (event->type() == TzvMessageEvent::Type()) {
        // Every program message is handled under RunGuarded and reported as consumed.
        RunGuarded(this, [&] { WndProc(static_cast<TzvMessageEvent*>(event)->Message); });
        return true;
    }
    if (event->type() == QEvent::StatusTip) {
        // Hints go to panel 2 instead of replacing the panels; when the hint ends, the free
        // text it covered (a skipped track, say) comes back.
        if (TzvAppSettings::Instance().ShowStatusbarHints) {
            const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            // An empty tip means the hint has ended, so the last free text returns.
            statusBar_->SetPanelText(2, tip.isEmpty() ? statusText_ : tip);
        }
        // Status tips are consumed even with hints off, so the base class never shows them.
        return true;
    }
    return QMainWindow::event(event);
}

bool TzvMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Keyboard preview: F3 and Esc anywhere in this window.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Key presses in other top-level windows pass through untouched.
        if (widget && widget->window() == this) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_F3) {
                ribbon_->SetActiveTab(0);
                filterBox_->setFocus(Qt::ShortcutFocusReason);
                filterBox_->selectAll();
                return true;
            }
            // Media keys while the window has the keyboard arrive as application commands.
            const int command = MediaKeyCommand(key);
            if (command) {
                // Posted rather than handled here, so media keys take the same WndProc path as
                // other application commands.
                PostTo(this, WM_APPCOMMAND, 0, LPARAM(command) << 16);
                return true;
            }
            if (key == Qt::Key_Escape && !filterBox_->text().isEmpty()) {
                filterBox_->clear();
                // Consumed only when the filter box itself has the key; elsewhere, Esc still
                // reaches the focused widget after the filter is cleared.
                return watched == filterBox_;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TzvMainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    // A repeated close does nothing beyond accepting the event.
    if (closing_) return;
    closing_ = true;
    startupTimer_.stop();
    filterTimer_.stop();
    hide();
    tray_->SetVisible(false);
    TzvCore::Instance().Shutdown();
    // Layout values are gathered after the core shutdown and written in one save below.
    SavePlacement();
    TzvMainFormSettings& s = *settings_;
    s.ActivePage = 0;
    const QList<int> sizes = splitter_->sizes();
    // The right width is stored only while the panel is shown, so a hidden panel keeps the
    // previously saved width.
    if (RightPanelShown() && sizes.size() == 2 && sizes[1] > 0) s.SplitRightPanel = sizes[1];
    s.MainPanelForm = mainKind_;
    s.RightPanelForm = rightKind_;
    s.SettingForm = gadgetKind_;
    s.ShowTabGroups = ribbon_->ShowTabGroups();
    // Saved under RunGuarded, so a failed write still lets the panels close and the program quit.
    RunGuarded(this, [&] { s.SaveSettings(); });
    // Panels are deactivated and the gadget closed only after their kinds were stored, so the none
    // values are not saved.
    SetMainPanel(TzvMainFormSettings::mpfNone);
    SetRightPanel(TzvMainFormSettings::rpfNone);
    SetGadget(TzvMainFormSettings::sfNone);
    if (encoderWindow_) encoderWindow_->hide();
    Unregister(this);
    QCoreApplication::quit();
}

void TzvMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Maximising is applied on the first show only, through RestorePlacement(true).
    if (!shownOnce_) {
        shownOnce_ = true;
        RestorePlacement(true);
    }
    tray_->UpdateVisibility(WindowShown());
    TzvCommandsDataModule::Instance().RequestUpdate();
}

void TzvMainForm::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // During close the tray was already hidden, so it is left alone.
    if (!closing_) tray_->UpdateVisibility(false);
    TzvCommandsDataModule::Instance().RequestUpdate();
}

void TzvMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A minimise not started by MinimizeToTray is queued into it, so hiding runs after this state
    // change is processed. Leaving the minimised state notifies all windows.
    if (event->type() != QEvent::WindowStateChange || closing_) return;
    // A minimise from the window manager takes the same way as the Hide command.
    if (isMinimized() && !minimizing_ && isVisible())
        QMetaObject::invokeMethod(
            this, [this] { MinimizeToTray(); }, Qt::QueuedConnection);
    else if (!isMinimized() &&
             (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized))
        PostToAll(ZM_WINDOWSTATECHANGED);
    TzvCommandsDataModule::Instance().RequestUpdate();
}
