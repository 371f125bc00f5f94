/*
 * Turns program broadcasts into deferred relay posts and runs relay codes on the main loop.
 * WndProc maps five broadcast messages to Fire codes and posts them back to this object. When the
 * posted ZM_AUTOMATIONRELAY arrives, Relay either runs a player command or the Exit hook, or calls
 * one of the helper's callbacks.
 */
#include "automation/ApplicationHelper_zv.h"

#include "automation/AutomationHooks_zv.h"
#include "core/Dispatcher_zv.h"
#include "engine/Engine_zv.h"
#include "engine/Player_zv.h"

int AutomationEngineState() {
    const TzvEngine* engine = TzvEngine::Existing();
    // The mask 0x07FF keeps bits 0-10, so a state of 0x1803 reads as 0x0003, and an absent engine
    // reads as 0.
    return engine ? int(engine->State() & 0x07FF) : 0;
}

void TzvApplicationHelper::Post(int code) {
    PostTo(this, ZM_AUTOMATIONRELAY, WPARAM(code));
}

void TzvApplicationHelper::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_PLAYINGTRACKCHANGED:
        Post(RelayCode::FirePlayingTrackChanged);
        break;
    case ZM_ENGINESTATECHANGED:
        Post(RelayCode::FireEngineStateChanged);
        break;
    case ZM_SHUTDOWN:
        Post(RelayCode::FireBeforeShutdown);
        break;
    case ZM_WINDOWSTATECHANGED:
        Post(RelayCode::FireWindowStateChanged);
        break;
    case ZM_SETTINGSSAVED:
        Post(RelayCode::FireSettingsChanged);
        break;
    case ZM_AUTOMATIONRELAY:
        // The relay message is consumed here and returns before the base handler, while the five
        // broadcasts fall through to it after posting.
        Relay(int(msg.wParam));
        return;
    default:
        break;
    }
    TZevoObject::WndProc(msg);
}

void TzvApplicationHelper::Relay(int code) {
    switch (code) {
    case RelayCode::Play:
        TzvPlayer::Instance().Play();
        break;
    case RelayCode::Pause:
        TzvPlayer::Instance().Pause();
        break;
    case RelayCode::PlayPause:
        TzvPlayer::Instance().PlayPause();
        break;
    case RelayCode::Previous:
        TzvPlayer::Instance().Previous();
        break;
    case RelayCode::Next:
        TzvPlayer::Instance().Next();
        break;
    case RelayCode::Stop:
        TzvPlayer::Instance().Stop();
        break;
    case RelayCode::ResetPlayer:
        TzvPlayer::Instance().Reset();
        break;
    case RelayCode::Exit:
        RunHook(AutomationHooks().Exit);
        break;
    case RelayCode::FirePlayingTrackChanged:
        RunHook(OnPlayingTrackChanged);
        break;
    case RelayCode::FireEngineStateChanged: {
        // The state is read when the event goes out, not when it was broadcast.
        const int state = AutomationEngineState();
        // With esReady clear or no callback set, no event goes out; an absent engine gives state 0
        // and is skipped the same way.
        if ((state & esReady) && OnEngineStateChanged) OnEngineStateChanged(state);
        break;
    }
    case RelayCode::FireBeforeShutdown:
        RunHook(OnBeforeShutdown);
        break;
    case RelayCode::FireWindowStateChanged:
        RunHook(OnWindowStateChanged);
        break;
    case RelayCode::FireSettingsChanged:
        RunHook(OnSettingsChanged);
        break;
    // Unknown codes are dropped without any reply or log.
    default:
        break;
    }
}
