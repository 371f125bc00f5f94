// Zevo: the main program. Wires the subsystems into the core's start-up order and runs it.

#include "app/AppWiring_zv.h"
#include "app/Automation_zv.h"
#include "app/Panels_zv.h"
#include "automation/DesktopFiles_zv.h"
#include "automation/Mpris_zv.h"
#include "cd/CDReader_zv.h"
#include "core/AppSettings_zv.h"
#include "core/Core_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "encoder/EncoderQueue_zv.h"
#include "engine/Engine_zv.h"
#include "engine/IntroScan_zv.h"
#include "engine/Player_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/PublicDM.h"
#include "ui/Commands_zv.h"
#include "ui/ExceptionDisplay_zv.h"
#include "ui/GuiMessageSink.h"
#include "ui/KeyboardHook_zv.h"
#include "ui/MainFrm.h"
#include "ui/SplashFrm.h"
#include "ui/cd/CDDBMultipleMatchesFrm.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

int main(int argc, char* argv[]) {
    // One copy per user: a second one ends at once, before any window exists.
    if (!TzvCore::AcquireSingleInstance()) return 0;

    TzvGuiApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevo"));
    QApplication::setApplicationVersion(TzvCore::Instance().Version());
    // No display name: Qt would append it to every window's caption, which each window sets whole.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallGuiMessageSink();

    // Asks the user when the CDDB server offers several entries for a disc.
    static TzvCDDBMatchDialog cddbMatchDialog;
    QPointer<TzvSplashForm> splash;
    std::unique_ptr<TzvMainForm> mainForm;

    WireProgram(TzvLibraryUse::Stored);
    RegisterPanels();
    // On the bus before the singletons: calls wait in the queue until the loop runs.
    StartAutomation([&]() -> QWidget* { return mainForm.get(); });

    TzvCoreHooks hooks;
    // The public data module owns the log: creating it rotates and opens the log.
    hooks.OpenLog = [] { TzvPublicDataModule::Instance(); };
    hooks.ShowSplash = [&] {
        splash = new TzvSplashForm;
        splash->show();
        splash->repaint();
    };
    // In this order: cross-fader, visualisation helper, intro scan, application maintainer
    // (each joins here as it comes), library maintainer, then the engine. The data module made
    // above for the log has already asked the library maintainer to load the stored lists.
    // After the engine: the CD reader (its timer runs while the CD view shows) and the encoder
    // queue with the encoder, which lets go of a CD drive and stops with the engine.
    hooks.CreateSingletons = {
        [] { CreateSoundObjects(); },        [] { TzvIntroScan::Instance(); },
        [] { TzvAppSettings::Instance(); },  [] { TzvDBMaintainer::Instance(); },
        [] { TzvEngine::Instance(); },       [] { TzvCDReader::Instance().SetChooser(&cddbMatchDialog); },
        [] { TzvEncoderQueue::Instance(); }, [] { TzvCommandsDataModule::Instance(); },
    };
    hooks.CreateMainWindow = [&] {
        // At every start the desktop learns which program runs Zevo's files and bus name.
        try {
            WriteDesktopFiles(UserDataFolder(), RunningProgramPaths());
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Warning! ") + ExceptionText(e), QStringLiteral("Zevo"));
        }
        // Media keys come through MPRIS; the window switches them on when KeyboardHook is on.
        SetKeyboardHook(&InstallMediaKeys, &UninstallMediaKeys);
        mainForm = std::make_unique<TzvMainForm>();
    };
    hooks.LibrariesLoaded = [] { return TzvDBMaintainer::Instance().Loaded(); };
    hooks.ShowMainWindow = [&] {
        if (splash) splash->CloseAtNextTick();
        mainForm->show();
    };
    hooks.FreeMainWindow = [&] {
        if (splash) splash->close();
        mainForm.reset();
    };
    hooks.StopPlayback = [] { TzvPlayer::Instance().Stop(); };
    hooks.ShutdownLibraryMaintainer = [] {
        if (TzvDBMaintainer* maintainer = TzvDBMaintainer::Existing()) maintainer->Shutdown();
    };
    hooks.ShutdownEngine = [] {
        if (TzvEngine* engine = TzvEngine::Existing()) engine->Shutdown();
    };
    hooks.SaveAndFreeLibrary = [] { SaveLibrary(); };

    // Ending the session (SIGTERM, SIGINT, SIGHUP) closes the program as closing its window
    // does, so settings are saved. While the window is still being made, a box it shows (such
    // as the media keys' without a session bus) would hold the start: such boxes go, and the
    // window closes as soon as it exists.
    auto closeWhenPossible = [&] {
        if (mainForm) {
            mainForm->close();
            return true;
        }
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
        return false;
    };
    TzvCore::InstallEndSessionHandler([closeWhenPossible] {
        if (closeWhenPossible()) return;
        auto* retry = new QTimer(QCoreApplication::instance());
        QObject::connect(retry, &QTimer::timeout, retry, [retry, closeWhenPossible] {
            if (closeWhenPossible()) retry->deleteLater();
        });
        retry->start(50);
    });
    return TzvCore::Instance().Run(hooks);
}
