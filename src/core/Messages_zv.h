#pragma once
// Application message numbers and the message record that carries them.
// Every receiver is a QObject; a message arrives as a TzvMessageEvent.

#include <QEvent>
#include <QString>
#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = unsigned int;

// Standard window messages that program classes handle.
inline constexpr UINT WM_QUERYENDSESSION = 17;
inline constexpr UINT WM_TIMER = 0x113;
inline constexpr UINT WM_DROPFILES = 0x233;
inline constexpr UINT WM_SYSCOMMAND = 274;
inline constexpr UINT WM_APPCOMMAND = 793;
inline constexpr UINT WM_USER = 1024;

inline constexpr UINT ZM_OBJECTCHANGED = 1040;
inline constexpr UINT ZM_FORMSHOWN = 1056;
inline constexpr UINT ZM_SHUTDOWN = 1073;
inline constexpr UINT ZM_WINDOWSTATECHANGED = 1075;
inline constexpr UINT ZM_SHOWMAINWINDOW = 1076;
inline constexpr UINT ZM_SYNC_STREAMEND = 1280;
inline constexpr UINT ZM_FADEOUTPOINT = 1281;
inline constexpr UINT ZM_FADENEXTPOINT = 1282;
inline constexpr UINT ZM_SYNC_META = 1285;
inline constexpr UINT ZM_SYNC_STALL = 1286;
inline constexpr UINT ZM_INTROSCANPOINT = 1287;
inline constexpr UINT ZM_PLAYINGTRACKCHANGED = 1537;
inline constexpr UINT ZM_TRACKLISTCHANGED = 1538;
inline constexpr UINT ZM_NEXTTRACKSETTINGSCHANGED = 1539;
inline constexpr UINT ZM_CROSSFADERCHANGED = 1540;
inline constexpr UINT ZM_COMPRESSORCHANGED = 1541;
inline constexpr UINT ZM_EQUALIZERCHANGED = 1542;
inline constexpr UINT ZM_SMARTVOLUMECHANGED = 1543;
inline constexpr UINT ZM_PREAMPCHANGED = 1544;
inline constexpr UINT ZM_GRIDGROUPINGCHANGED = 1552;
inline constexpr UINT ZM_GRIDFILTERCHANGED = 1553;
inline constexpr UINT ZM_GRIDSELECTIONCHANGED = 1554;
inline constexpr UINT ZM_VISUALIZATIONSFOUND = 1556;
inline constexpr UINT ZM_ACTIVEGRIDCHANGED = 1557;
inline constexpr UINT ZM_ONLINEINFOAPPLIED = 1558;
inline constexpr UINT ZM_TAGVALUELISTSCHANGED = 1559;
inline constexpr UINT ZM_APPSETTINGSCHANGED = 1568;
inline constexpr UINT ZM_SETTINGSSAVED = 1569;
inline constexpr UINT ZM_TAGSETTINGSCHANGED = 1570;
inline constexpr UINT ZM_STATUSTEXT = 1616;
inline constexpr UINT ZM_MAINTENANCETEXT = 1617;
inline constexpr UINT ZM_SAVESTATE = 1618;
inline constexpr UINT ZM_PROGRESS = 1619;
inline constexpr UINT ZM_ENGINESTATECHANGED = 1793;
inline constexpr UINT ZM_VOLUMECHANGED = 1794;
inline constexpr UINT ZM_POSITIONTICK = 1795;
inline constexpr UINT ZM_ENCODESTARTED = 1829;
inline constexpr UINT ZM_ENCODEPROGRESS = 1830;
inline constexpr UINT ZM_ENCODEDONE = 1831;
inline constexpr UINT ZM_ENCODEFAILED = 1832;
inline constexpr UINT ZM_CHANNELCREATED = 1872;
inline constexpr UINT ZM_CHANNELFREED = 1873;
inline constexpr UINT ZM_CHANNELSTARTED = 1874;
inline constexpr UINT ZM_CHANNELENDED = 1875;
inline constexpr UINT ZM_PLAYPENDINGTRACK = 2128;
inline constexpr UINT ZM_STARTMAINTENANCE = 2129;
inline constexpr UINT ZM_AUTOMATIONRELAY = 2130;
inline constexpr UINT ZM_PLAYERLAYOUT = 2160;

// Codes carried in wParam of ZM_AUTOMATIONRELAY.
namespace RelayCode {
inline constexpr int Play = 1;
inline constexpr int Pause = 2;
inline constexpr int PlayPause = 3;
inline constexpr int Previous = 4;
inline constexpr int Next = 5;
inline constexpr int Stop = 6;
inline constexpr int ResetPlayer = 7;
inline constexpr int Exit = 8;
inline constexpr int FirePlayingTrackChanged = 20;
inline constexpr int FireEngineStateChanged = 21;
inline constexpr int FireBeforeShutdown = 22;
inline constexpr int FireWindowStateChanged = 23;
inline constexpr int FireSettingsChanged = 24;
} // namespace RelayCode

/// The name of a message number ("ZM_SHUTDOWN"), or an empty text for an unknown number.
QString MessageName(UINT msg);

/// One message as a receiver sees it. Result is what a sent message answers.
struct TzvMessage {
    UINT Msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT Result = 0;
};

/// The event that carries a message to a QObject. Receivers check `type() == TzvMessageEvent::Type()`.
class TzvMessageEvent : public QEvent {
public:
    TzvMessageEvent(UINT msg, WPARAM wParam, LPARAM lParam);
    ~TzvMessageEvent() override;
    static QEvent::Type Type();

    TzvMessage Message;
    // Set for a send to a receiver on another thread; signalled when the event is done with.
    struct SendWait* Wait = nullptr;
};

