#pragma once
// TzvApplication: Zevo's own automation object on the session bus, interface
// org.zevo.Zevo.Application at /org/zevo/Zevo (described in org.zevo.Zevo.Application.xml).
// Every member is a thin forwarder to the player, the engine, the playing track or the public
// data module. Transport calls, Reset and Exit only post a command to the helper's relay and
// return at once. The file methods run one at a time in order of arrival; a list is added in
// steps from the event loop, and the caller's reply comes when its files have been added (an
// error reply names the files that were refused and why). A path is checked before anything
// opens it. An error inside a call becomes a D-Bus error reply carrying its message, and a
// message box raised inside a file method becomes part of that reply instead of holding it.
// The five signals come from the helper's relay, never from inside the code that caused them.
//
// Thread: main (QtDBus delivers every call there, in order of arrival).

#include "automation/ApplicationHelper_zv.h"

#include <QByteArray>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <deque>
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
    /// Ends a file operation: the error text (empty: success) goes into the reply.
    using Finish = std::function<void(const QString& error)>;
    /// Queues a file method; work runs when the ones before it have finished and calls finish
    /// once (an exception it throws finishes it with the message).
    void FileOperation(const char* member, std::function<void(Finish finish)> work);
    void RunNextFileOperation();
    /// Plays path at once after checking it.
    void PlayOneFile(const QString& path);
    /// Adds the lines of fileList to the named list in steps, then finishes.
    void AddFileList(const QString& fileList, const char* listName, bool playFirst, Finish finish);

    TzvObjectPtr<TzvApplicationHelper> helper_;
    std::deque<std::function<void()>> fileOperations_;
    bool fileOperationRunning_ = false;
    std::function<void()> onShutdown_;
};
