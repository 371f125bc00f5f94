#pragma once
// TzvMpris: Zevo as an MPRIS2 media player on the session bus (org.mpris.MediaPlayer2.zevo),
// so the desktop's media keys, panels and tools such as playerctl drive it. It follows the
// program's broadcasts (playing track, engine state, volume, next-track settings and the
// one-second position tick), keeps the last state it announced and sends one PropertiesChanged
// with exactly the properties whose values differ (Refresh); a jump of the position becomes the
// Seeked signal. Transport requests run later on the main loop, never inside the bus call.
//
// Media keys reach Zevo through this service, so the KeyboardHook setting switches it on and
// off: InstallMediaKeys / UninstallMediaKeys below. Zevo's own interface stays on either way.
//
// Thread: main.

#include "automation/MprisState_zv.h"
#include "core/Classes_zv.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QElapsedTimer>
#include <functional>

class TzvMprisPlayerAdaptor;
class TzvTrack;

// QtDBus hands the call context of an adaptor's method to the adaptor's parent, so the error
// replies come from here.
class TzvMpris : public TZevoObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.zevo";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

    explicit TzvMpris(const QDBusConnection& connection);
    ~TzvMpris() override;

    /// Exports the object and takes the service name (or, while another process owns it,
    /// kServiceName + ".instance<pid>"); false (logged, nothing left registered) when the bus
    /// refuses.
    bool Register();
    /// The bus name taken by Register.
    const QString& ServiceName() const { return serviceName_; }
    /// Gives the name and the object back; also done on destruction.
    void Unregister();

    /// The state last announced; Current() first takes in a change that is still waiting for
    /// its refresh (what the property getters answer).
    const TzvMprisState& State() const { return state_; }
    const TzvMprisState& Current();
    /// The playing position in microseconds (the engine's whole seconds).
    qint64 PositionUs() const;

    /// Runs a player request later on the main loop; an error becomes an error box, as for the
    /// same command from the window.
    void Defer(std::function<void()> request);
    /// Relative seek; past the end of the track acts as Next, before its start seeks to 0.
    void Seek(qint64 offsetUs);
    /// Absolute seek, ignored for another track or a position outside the track.
    void SetPosition(const QString& trackId, qint64 positionUs);
    /// Plays a file:// URL or a stream address. One that Zevo cannot play gets an error reply
    /// (InvalidArgs) saying why; false then.
    bool OpenUri(const QString& uri);
    /// Setters of the writable properties; values outside the range are clamped, an unknown
    /// loop status is ignored.
    void SetLoopStatus(const QString& status);
    void SetShuffle(bool on);
    void SetRate(double rate);
    void SetVolume(double volume);

    /// Takes a new snapshot, compares it with the announced state and sends one
    /// PropertiesChanged with what differs (nothing when nothing changed).
    void Refresh();

protected:
    void WndProc(TzvMessage& msg) override;

private:
    TzvMprisState Snapshot();
    /// Writes the picture of the new playing track into the temporary folder (PNG); its
    /// file:// URL, or empty when the track has none. Removes the previous track's picture.
    QString WriteArt(TzvTrack& track, quint64 serial);
    void RemoveArt();
    void ScheduleRefresh();
    /// Seeked when the position moved other than by playing on (a seek from anywhere).
    void CheckPosition(int seconds);
    void EmitSeeked();

    QDBusConnection connection_;
    TzvMprisPlayerAdaptor* player_ = nullptr;
    bool registered_ = false;
    QString serviceName_;
    bool refreshPending_ = false;
    TzvMprisState state_;
    quint64 serial_ = 0;
    QString artFile_;
    int lastSeconds_ = 0;
    quint64 positionSerial_ = 0;
    QElapsedTimer sinceTick_;
};

/// Starts answering media keys through MPRIS on the session bus; true when it is on (also when
/// it already was). The main window calls it when the KeyboardHook setting is on.
bool InstallMediaKeys();
/// Stops answering media keys (nothing when they are off).
void UninstallMediaKeys();
/// True while the MPRIS service is on.
bool MediaKeysInstalled();
