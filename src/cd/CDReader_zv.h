#pragma once
// TzvCDReader: the CD view's work without its window. It lists the CD drives, watches the
// selected one every 200 ms (door, lock, disc), and when a new audio disc is in it fills the
// track list "CD" with one track per disc track, named from the disc's CDDB entry when the
// server knows it. Removing the disc (door open, drive not ready) empties the list.
//
// The tracks are listed at once with generic titles; the CDDB lookup runs meanwhile without
// blocking the main loop (see TCDDBConnect) and renames them when its answer arrives. Each disc
// read starts a new lookup and drops the one before it, as do removing the disc and stopping the
// watch: an answer is only ever applied to the disc it was asked for.
//
// Thread: main.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

class TCDDBConnect;
class TzvTrack;
class TzvTrackList;
class IzvCDDBMatchChooser;

class TzvCDReader : public QObject {
    Q_OBJECT
public:
    /// list: the list "CD"; chooser: asked when the server offers several entries (may be null).
    TzvCDReader(TzvTrackList& list, IzvCDDBMatchChooser* chooser, QObject* parent = nullptr);
    /// Drops a running lookup and waits for its request to notice (about a second at most).
    /// Never destroy the reader from inside its chooser.
    ~TzvCDReader() override;

    /// The program's reader over the public data module's list "CD", created on first use
    /// without a chooser (see SetChooser).
    static TzvCDReader& Instance();
    static TzvCDReader* Existing();
    /// Who picks among several CDDB entries from now on (the program's dialog; may be null).
    void SetChooser(IzvCDDBMatchChooser* chooser) { chooser_ = chooser; }
    /// The list filled.
    TzvTrackList& List() const { return list_; }

    /// The drive list: "<drive name>: <description>" for drives 0 to 9, up to the first that
    /// does not exist. Selects drive 0 when there is one; otherwise the status becomes
    /// "No CD-Players found" and no drive is selected.
    QStringList ListDrives();
    int Drive() const { return drive_; }
    void SetDrive(int drive) { drive_ = drive; }

    /// Starts and stops the 200 ms drive timer. Stopping drops a running lookup; the disc is
    /// then read again when the watch resumes.
    void Start();
    void Stop();
    bool Running() const { return timer_.isActive(); }

    /// One tick of the drive timer: status text, emptying the list when the disc went away,
    /// reading a disc that is new or not read yet.
    void Poll();
    /// Reads the disc of the selected drive into the list: the tracks at once with generic
    /// titles, then starts the CDDB lookup that names them when it answers.
    void ReadDisc();
    /// True while a CDDB lookup for the listed disc runs (the status shows "Querying freedb...").
    bool LookupRunning() const;
    /// Handles events until the running lookup has ended (for callers without a window).
    void WaitForLookup();

    QString StatusText() const { return status_; }
    bool RipEnabled() const { return ripEnabled_; }

signals:
    void StatusTextChanged(const QString& text);
    void RipEnabledChanged(bool enabled);

private:
    void SetStatus(const QString& text);
    void SetRipEnabled(bool enabled);
    /// Drops the running lookup (it is kept until it comes to rest, then freed).
    void DropLookup();
    void FreeRestedLookups();
    /// Names the listed tracks from lookup (nullptr: generic titles), in one write bracket.
    void FillList(int count, const TCDDBConnect* lookup);
    void FillTrack(TzvTrack& track, int index, const QString& driveName, const TCDDBConnect* lookup);

    TzvTrackList& list_;
    IzvCDDBMatchChooser* chooser_;
    QTimer timer_;
    int drive_ = -1;
    QString lastId_;
    QString status_;
    bool ripEnabled_ = false;
    /// The lookup for the listed disc, and dropped ones that have not come to rest yet.
    std::unique_ptr<TCDDBConnect> lookup_;
    std::vector<std::unique_ptr<TCDDBConnect>> dropped_;
};
