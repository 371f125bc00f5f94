#pragma once
// TzvApplication: Zevo's own automation object on the session bus, interface
// org.zevo.Zevo.Application at /org/zevo/Zevo (described in org.zevo.Zevo.Application.xml).
// Every member is a thin forwarder to the player, the engine, the playing track or the public
// data module. Transport calls, Reset and Exit only post a command to the helper's relay and
// return at once; the file methods run inside the call. An error inside a call becomes a D-Bus
// error reply carrying its message. The five signals come from the helper's relay, never from
// inside the code that caused them.
//
// Thread: main (QtDBus delivers every call there, in order of arrival).

#include "automation/ApplicationHelper_zv.h"

#include <QByteArray>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>

class TzvApplication : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zevo.Zevo.Application")
    Q_PROPERTY(QString FileName READ FileName)
    Q_PROPERTY(QString Artist READ Artist)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString TrackNo READ TrackNo)
    Q_PROPERTY(QString Album READ Album)
    Q_PROPERTY(QString AlbumArtist READ AlbumArtist)
    Q_PROPERTY(QString Year READ Year)
    Q_PROPERTY(QString Genre READ Genre)
    Q_PROPERTY(QString Comment READ Comment)
    Q_PROPERTY(int Duration READ Duration)
    Q_PROPERTY(QString Format READ Format)
    Q_PROPERTY(QString ComposedTitle READ ComposedTitle)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Speed READ Speed WRITE SetSpeed)
    Q_PROPERTY(int EngineState READ EngineState)
    Q_PROPERTY(int WindowState READ WindowState)
    Q_PROPERTY(int Levels READ Levels)

public:
    /// onShutdown runs right after BeforeShutdown has been emitted (the server releases its
    /// name there).
    explicit TzvApplication(std::function<void()> onShutdown = {}, QObject* parent = nullptr);
    ~TzvApplication() override;

    // Read properties of the playing track; empty texts and 0 with no track.
    QString FileName() const;
    QString Artist() const;
    QString Title() const;
    QString TrackNo() const;
    QString Album() const;
    QString AlbumArtist() const;
    QString Year() const;
    QString Genre() const;
    QString Comment() const;
    /// Whole seconds.
    int Duration() const;
    QString Format() const;
    QString ComposedTitle() const;
    /// Whole seconds; writing seeks the loaded track (ignored without one).
    int Position() const;
    void SetPosition(int seconds);
    /// Percent of normal speed.
    int Speed() const;
    void SetSpeed(int percent);
    /// The engine state word, bits 0-10.
    int EngineState() const;
    /// 1 when the main window is minimized, else 0.
    int WindowState() const;
    /// Left level in bits 0-15, right in bits 16-31 (0-32768 each).
    int Levels() const;

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Previous();
    void Next();
    void RepeatSong(bool enabled);
    void SmartVolume(bool enabled);
    void Reset();
    void Exit();
    void PlayFile(const QString& fileName);
    void PlayFileList(const QString& fileList);
    void EnqueueFileList(const QString& fileList);
    void DatabaseAddFileList(const QString& fileList);
    void Minimize();
    void Restore();
    void RestoreMinimize();
    /// The latest spectrum: 255 little-endian single-precision values, 1020 bytes.
    QByteArray FFTData();

signals:
    void PlayingTrackChanged();
    void BeforeShutdown();
    void EngineStateChanged(int state);
    void WindowStateChanged(int state);
    void SettingsChanged();

private:
    /// Runs work; an error becomes the error reply of the current call (or a log line).
    void Guarded(const char* member, const std::function<void()>& work);
    /// Runs a file method under the file lock.
    void FileOperation(const char* member, const std::function<void()>& work);

    TzvObjectPtr<TzvApplicationHelper> helper_;
    std::function<void()> onShutdown_;
};
