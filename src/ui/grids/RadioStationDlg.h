#pragma once
// TzvRadioStationDialog: "Radio station", the small dialog in which a station of the radio list
// is added or changed: name, address, genre and rating. OK is enabled only while the station has
// a name and an address that a radio stream can be opened from (http, https, mms, mmst, mmsh with
// a host); a line under the fields says what is missing.
//
// The dialog is window-modal but never runs a local event loop: Open shows it and calls back on
// OK. It knows nothing of lists; the radio list window stores the values.
//
// Thread: main.

#include <QDialog>
#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class TzvTrack;

/// The values the dialog edits.
struct TzvRadioStation {
    QString Name;    ///< the record's Artist ("Station")
    QString Address; ///< the record's FileName ("URL")
    QString Genre;
    int Rating = 0; ///< an ID of the rating table, 0 none

    static TzvRadioStation Of(const TzvTrack& record);
    /// Stores the values through the record's setters (only those that differ change).
    void ApplyTo(TzvTrack& record) const;
    bool operator==(const TzvRadioStation&) const = default;
};

class TzvRadioStationDialog : public QDialog {
    Q_OBJECT
public:
    explicit TzvRadioStationDialog(const TzvRadioStation& station, QWidget* parent = nullptr);

    /// Shows a new dialog over parent (deleted when closed); accepted gets the values on OK.
    static TzvRadioStationDialog* Open(QWidget* parent, const TzvRadioStation& station,
                                       std::function<void(const TzvRadioStation&)> accepted);

    /// The values as entered (name and address trimmed).
    TzvRadioStation Station() const;
    /// An address a radio stream can be opened from: http, https, mms, mmst or mmsh, with a host.
    static bool IsStationAddress(const QString& address);

private:
    void UpdateState();

    QLineEdit* edName_ = nullptr;
    QLineEdit* edAddress_ = nullptr;
    QComboBox* cbGenre_ = nullptr;
    QComboBox* cbRating_ = nullptr;
    QLabel* lbHint_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};
