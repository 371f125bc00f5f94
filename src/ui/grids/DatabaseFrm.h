#pragma once
// TzvDataBaseForm: the music library window. Besides the library grid it has the quick filter
// (a list of the library's artists and one of its albums; choosing one filters the grid) and the
// album information panel (picture, artist, album and year of the selected or the playing
// track). The ribbon's filter text filters the grid by artist, title, album, album artist and
// file name.
//
// Thread: main. The artist and album lists are rebuilt on the main thread, handling pending
// events now and then so a large library does not freeze the window.

#include "library/Tracklist_zv.h"
#include "ui/grids/BaseDataFrm.h"

#include <memory>

class QLabel;
class QSplitter;
class QTimer;

/// Which track the album information panel shows.
enum TzvPreviewKind { pkSelectedTrack, pkPlayingTrack };

class TzvDataBaseFormSettings : public TzvBaseDataFormSettings {
    Q_OBJECT
    Q_PROPERTY(bool QuickFilter MEMBER QuickFilter)
    Q_PROPERTY(bool AlbumPreview MEMBER AlbumPreview)
    Q_PROPERTY(int PreviewKind MEMBER PreviewKind)
    Q_PROPERTY(int SplitQuickFilter MEMBER SplitQuickFilter)
    Q_PROPERTY(int SplitFilterAlbum MEMBER SplitFilterAlbum)
    Q_PROPERTY(int SplitAlbumInfo MEMBER SplitAlbumInfo)
public:
    TzvDataBaseFormSettings() : TzvBaseDataFormSettings(QStringLiteral("DataBaseForm")) {}
    bool QuickFilter = false;
    bool AlbumPreview = true;
    int PreviewKind = pkSelectedTrack;
    int SplitQuickFilter = 225;
    int SplitFilterAlbum = 160;
    int SplitAlbumInfo = 60;
};

class TzvDataBaseForm : public TzvBaseDataForm,
                        public IzvFilter,
                        public IzvQuickFilter,
                        public IzvAlbumPreview,
                        public IzvNewStatus {
    Q_OBJECT
public:
    /// The file name of the first row of both filter lists ("[ All artists ]", "[ All albums ]").
    static QString AllRowFileName() { return QStringLiteral("zevo://filter/all"); }
    enum class QuickFilterMode { None, Artist, Album };

    explicit TzvDataBaseForm(QWidget* parent = nullptr);
    ~TzvDataBaseForm() override;

    // ---- IzvFilter.
    void SetFilterText(const QString& text) override { ApplyFilterText(text); }
    QString FilterText() const override;
    // ---- IzvQuickFilter.
    void SetQuickFilterVisible(bool visible) override;
    bool QuickFilterVisible() const override;
    // ---- IzvAlbumPreview.
    void SetAlbumInfoVisible(bool visible) override;
    bool AlbumInfoVisible() const override;
    // ---- IzvNewStatus.
    bool CanClearNewStatus() const override;
    void ClearNewStatus() override;

    TzvDataBaseFormSettings* DBSettings() const;
    void SetPreviewKind(TzvPreviewKind kind);

    // ---- The quick filter (for the window's own use and tests).
    TzvTrackGrid* ArtistGrid() const { return artistGrid_; }
    TzvTrackGrid* AlbumGrid() const { return albumGrid_; }
    QuickFilterMode FilterMode() const { return mode_; }
    QString FilterValue() const { return filterValue_; }
    void RebuildArtists();
    void RebuildAlbums();
    /// Updates the album information panel now (the timer does it 400 ms after a change).
    void UpdateAlbumInfo();
    /// The texts of the album information panel: artist, album, year.
    QStringList AlbumInfoTexts() const;
    /// Opens the grid's filter dialog (a pattern per column).
    void ShowFilterDialog();

protected:
    void WndProc(TzvMessage& msg) override;
    void FillPopup(QMenu& menu) override;
    bool RowPasses(const TzvTrack& track) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TzvTrackGrid* MakeFilterGrid(TzvTrackList& list, const QString& caption, const QString& emptyText);
    void RebuildValues(TzvTrackList& target, TzvTrackGrid* grid, bool albums);
    void FilterFocusChanged(bool fromAlbums);
    std::vector<TzvTrack*> FilterDragRecords(bool fromArtists);
    void RestartAlbumTimer();
    bool IsAllRow(const TzvTrack* record) const;

    QSplitter* vertical_ = nullptr;   // grid area above the album panel
    QSplitter* horizontal_ = nullptr; // filter lists left of the grid
    QSplitter* filterArea_ = nullptr; // artists above albums
    QWidget* albumPanel_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* artistValue_ = nullptr;
    QLabel* albumValue_ = nullptr;
    QLabel* yearValue_ = nullptr;
    QTimer* albumTimer_ = nullptr;
    QString shownFile_;

    TzvTrackList artists_;
    TzvTrackList albums_;
    std::unique_ptr<TzvDataSource> artistSource_;
    std::unique_ptr<TzvDataSource> albumSource_;
    TzvTrackGrid* artistGrid_ = nullptr;
    TzvTrackGrid* albumGrid_ = nullptr;
    QuickFilterMode mode_ = QuickFilterMode::None;
    QString filterValue_;
    bool rebuilding_ = false;
    const TzvTrack* lastArtist_ = nullptr;
    const TzvTrack* lastAlbum_ = nullptr;
};
