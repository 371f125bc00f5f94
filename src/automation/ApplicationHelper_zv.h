#pragma once
// TzvApplicationHelper: the relay between the program's broadcasts and the automation
// interfaces. It turns ZM_PLAYINGTRACKCHANGED, ZM_SHUTDOWN, ZM_WINDOWSTATECHANGED,
// ZM_SETTINGSSAVED and ZM_ENGINESTATECHANGED into a ZM_AUTOMATIONRELAY posted to itself, so an
// event is raised later from its own message handling and never inside the code that broadcast.
// The same relay runs the deferred transport commands (1-8) that automation calls post.
// Each interface that raises events (ours, MPRIS) keeps its own helper with its own callbacks.
//
// Thread: main. Post() may be called from any thread.

#include "core/Classes_zv.h"

#include <functional>

class TzvApplicationHelper : public TZevoObject {
    Q_OBJECT
public:
    /// Raised from the relay; an empty callback is skipped.
    std::function<void()> OnPlayingTrackChanged;
    std::function<void()> OnBeforeShutdown;
    /// Only while the engine state has esReady; the argument is the state word.
    std::function<void(int state)> OnEngineStateChanged;
    std::function<void()> OnWindowStateChanged;
    std::function<void()> OnSettingsChanged;

    /// Posts ZM_AUTOMATIONRELAY with code to the helper: a command (RelayCode 1-8) runs on the
    /// main loop after the caller has returned. Codes outside 1-8 and 20-24 are ignored there.
    void Post(int code);

protected:
    void WndProc(TzvMessage& msg) override;

private:
    void Relay(int code);
};

/// The engine state word restricted to bits 0-10, as automation clients read it; 0 while the
/// engine does not exist.
int AutomationEngineState();
