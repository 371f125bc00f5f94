#pragma once
// TzvPanelRegistry: which embedded windows this build offers, by kind. A panel's unit registers a
// factory once at start-up (see RegisterPanels in src/app); the main window asks the registry
// for a kind and shows neither a tab nor a command for a kind nobody registered, so nothing on
// screen pretends to work.
//
// Thread: main.

#include <QWidget>
#include <functional>

class TzvBaseForm;

enum class TzvPanelKind {
    Database,       // music library grid (main panel)
    CD,             // CD player (main panel)
    Radio,          // internet radio (main panel)
    Visualization,  // plug-in visualisation (main panel)
    Player,         // player panel (right panel)
    TagEditor,      // tag editor (right panel)
    Queue,          // Queue list (right panel tab)
    History,        // History list (right panel tab)
    Equalizer,      // gadget
    CrossFader,     // gadget
    Compressor,     // gadget
    RandomSettings, // gadget
    PlayerControls, // gadget
    Encoder,        // ripper/converter, a window of its own
};

/// Dialogs that ribbon caption buttons and commands open, offered by their own units.
enum class TzvDialogKind {
    SmartVolumeSettings, // Volume group caption button
    TagSettings,         // Tags group caption button
    EncoderSettings,     // Rip/convert group caption button
    Organizer,           // actOrganize
    AddFolder,           // actAddFolder: folder picker, then the scan with its progress dialog
    AddFiles,            // actAddFiles
};

class TzvPanelRegistry {
public:
    /// Builds the panel inside host (normally with TzvBaseForm::CreateEmbedded) and returns it.
    using Factory = std::function<TzvBaseForm*(QWidget* host)>;

    static void Register(TzvPanelKind kind, Factory factory);
    static bool Has(TzvPanelKind kind);
    /// The new panel, or nullptr when the kind is not registered.
    static TzvBaseForm* Create(TzvPanelKind kind, QWidget* host);
    /// Opens a dialog with parent as its owner (modal or not, as the dialog decides).
    using DialogOpener = std::function<void(QWidget* parent)>;
    static void RegisterDialog(TzvDialogKind kind, DialogOpener opener);
    static bool HasDialog(TzvDialogKind kind);
    /// False when the kind is not registered.
    static bool ShowDialog(TzvDialogKind kind, QWidget* parent);

    /// Forgets every registration (tests).
    static void Clear();
};
