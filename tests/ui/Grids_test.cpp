// The track-list windows: column layouts stored as ColumnData, the text filter, grouping, the
// Enter and double-click actions, Delete, drag and drop between grids and from a file manager,
// the playing-row indicator, the active-list notification, the library's quick filter, the
// incremental search, the next row in displayed order, showing a file in the file manager (a
// fake org.freedesktop.FileManager1 on the test's session bus) and the radio list with its
// "Radio station" dialog.

#include "MessageRecorder.h"
#include "TestSupport.h"
#include "Wav.h"
#include "core/AppSettings_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/FileManager_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"
#include "ui/grids/DatabaseFrm.h"
#include "ui/grids/QueueFrm.h"
#include "ui/grids/RadioFrm.h"
#include "ui/grids/RadioStationDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

/// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// gtest finds these PrintTo overloads when it prints a failed expectation on a QString or
// QStringList, so a list shows as {help.mp3, love.mp3} and not as raw bytes.
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace {

// One track to add through Fill, read as UTF-8 in this order. The pointers are only read while
// Fill runs, so they must stay valid until then.
struct Rec {
    const char* artist;
    const char* title;
    const char* album;
    const char* albumArtist;
    const char* file;
};

// Fixture for every grid test. SetUp swaps the library hooks for stubs so no list loads from disk
// and Play only records the file name. TearDown destroys the shown forms first, then frees the
// singletons, then clears the hooks.
class GridsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzvLibraryHooks hooks;
        hooks.StartLoading = [] {};
        hooks.ListsLoaded = [] { return true; };
        hooks.Loading = [] { return false; };
        hooks.RefreshNewTags = [](TzvTrackList&) {};
        // Every play request the grids make ends up in played_, in call order; the tests compare
        // against this list and do not start a player.
        hooks.Play = [this](const TzvTrack& track) { played_ << track.FileName(); };
        hooks.PlayingFileName = [] { return TzvPlayingTrack::Instance().FileName(); };
        TzvPublicDataModule::SetHooks(hooks);
        // Both default actions are reset to play before each test, so a test that switches one to
        // enqueue does not leak that into the next.
        TzvAppSettings::Instance().DefaultEnterAction = zv::dacPlay;
        TzvAppSettings::Instance().DefaultDblClickAction = zv::dacPlay;
    }
    void TearDown() override {
        // The forms go before FreeAll, so each widget is destroyed while the singletons it may
        // still reach are alive.
        forms_.clear();
        TzvSingletons::FreeAll();
        TzvPublicDataModule::SetHooks({});
    }
    static TzvTrackList& List(const char* name) {
        // Dereferenced without a check: name must be one of the lists the module holds, as used
        // here ("Database", "Queue", "History", "Radio").
        return *TzvPublicDataModule::Instance().ListByName(QString::fromLatin1(name));
    }
    /// Adds records with the values as given (as stored lists are read: no word rules).
    static void Fill(TzvTrackList& list, const std::vector<Rec>& records) {
        // The records are added inside LoadWith, and FillRecords sets the fields exactly as given.
        list.LoadWith([&] { FillRecords(list, records); });
    }
    static void FillRecords(TzvTrackList& list, const std::vector<Rec>& records) {
        for (const Rec& r : records) {
            TzvTrack* track = list.AddNew();
            track->SetFileName(QString::fromUtf8(r.file));
            track->SetArtist(QString::fromUtf8(r.artist));
            track->SetTitle(QString::fromUtf8(r.title));
            track->SetAlbum(QString::fromUtf8(r.album));
            track->SetAlbumArtist(QString::fromUtf8(r.albumArtist));
        }
    }
    // Creates a form of type T, finishes it, sizes it to 900 by 500 so that several rows are laid
    // out, and shows it. forms_ owns the form, so it lives until Close or TearDown.
    template <class T> T* Show() {
        auto* form = new T;
        form->FinishCreating();
        form->resize(900, 500);
        form->show();
        forms_.emplace_back(form);
        QCoreApplication::processEvents(); // registers with the dispatcher
        return form;
    }
    void Close(QWidget* form) {
        // Removing the unique_ptr deletes the form at once; a test reopens a form after this to
        // read what the closed one stored.
        std::erase_if(forms_, [&](const auto& f) { return f.get() == form; });
    }
    /// The file names of the grid's visible rows in displayed order.
    static QStringList Shown(TzvTrackGrid* grid) {
        // Only the last path part is kept, e.g. "/m/queen/love.mp3" gives "love.mp3", in the
        // grid's order after sorting, filtering and grouping.
        QStringList names;
        for (const TzvTrack* track : grid->VisibleRecords())
            names << QFileInfo(track->FileName()).fileName();
        return names;
    }
    static QStringList Names(const TzvTrackList& list) {
        // Same shortening as Shown, but in the list's own storage order, which is independent of
        // any grid's sort.
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << QFileInfo(list.Get(i)->FileName()).fileName();
        return names;
    }
    static void SelectRows(TzvTrackGrid* grid, int first, int last) {
        // Selects the rectangle from the first row's index to the last row's index in the last
        // column. ClearAndSelect drops any earlier selection.
        QItemSelection selection(
            grid->GridModel()->IndexOfSourceRow(first),
            grid->GridModel()->IndexOfSourceRow(last, grid->GridModel()->columnCount() - 1));
        grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current (focused) index to the first row without changing the
        // selection just made.
        grid->selectionModel()->setCurrentIndex(grid->GridModel()->IndexOfSourceRow(first),
                                                QItemSelectionModel::NoUpdate);
    }
    /// Drags mime over target (entering at the row, or below the rows) and drops it there, as
    /// the drag manager does; true when the grid took the drop.
    static bool Drop(TzvTrackGrid* target, QMimeData* mime, int row = -1) {
        // MakeDragData can return null, and a null payload counts as a refused drop.
        if (!mime) return false;
        // With no row given, the point is 20 pixels in and 5 pixels above the viewport's bottom
        // edge, below the few rows these tests show. Otherwise it is the centre of that row's
        // first cell.
        const QPoint at = row < 0 ? QPoint(20, target->viewport()->height() - 5)
                                  : target->visualRect(target->GridModel()->IndexOfSourceRow(row)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target->viewport(), &enter);
        // When the enter event is refused, no drop is sent, as with a real drag that the target
        // turned down.
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target->viewport(), &drop);
        QCoreApplication::processEvents(); // the list's notification
        return drop.isAccepted();
    }

    TestHome home_;
    // Collects the texts of message boxes; the Explorer test reads them through Texts() to check
    // the errors shown.
    CapturedBoxes boxes_;
    QStringList played_;
    // Owns every form made by Show; cleared in TearDown before the singletons are freed.
    std::vector<std::unique_ptr<QWidget>> forms_;
};

// Five records, each chosen for a case. "The Beatles" tests article sorting, "Queen" and "queen"
// test case folding, the third record has an album artist, and the fourth has an upper-case path.
const std::vector<Rec> kLibrary = {
    {"The Beatles", "Help!", "Help!", "", "/m/beatles/help.mp3"},
    {"Queen", "Bohemian Rhapsody", "A Night at the Opera", "", "/m/queen/bohemian.mp3"},
    {"Various", "Song", "Hits", "Compilation Artists", "/m/various/song.mp3"},
    {"Bjork", "Army of Me", "Post", "", "/m/BJORK/ARMY.mp3"},
    {"queen", "Love of My Life", "A Night at the Opera", "", "/m/queen/love.mp3"},
};

} // namespace

// Each column state is stored as a 25-byte record: a 4-byte field, one byte, then five 4-byte
// fields, all little-endian, in the order of the initializer.
TEST(ColumnData, RecordsOfTwentyFiveBytes) {
    const TzvColumnState state{3, true, 1, 150, -1, 2, 0};
    const QByteArray expected = QByteArray::fromHex("03000000"
                                                    "01"
                                                    "01000000"
                                                    "96000000"
                                                    "ffffffff"
                                                    "02000000"
                                                    "00000000");
    EXPECT_EQ(ColumnsToStream({state}), expected);
    // Two records back to back read as two equal states when 2 columns are asked for.
    EXPECT_EQ(StreamToColumns(expected + expected, 2), (std::vector<TzvColumnState>{state, state}));
    // None of these sizes is 2 times 25: 0 is empty, 24 and 26 are one byte off a single record,
    // and 49 is one byte short of two. Each must throw with the size message.
    for (int size : {0, 24, 26, 49}) {
        try {
            StreamToColumns(QByteArray(size, '\0'), 2);
            // Only reached when StreamToColumns returned instead of throwing.
            ADD_FAILURE() << size << " bytes were taken";
        } catch (const EZevoError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Size of stream incorrect in routine StreamToColumns"));
        }
    }
}

TEST_F(GridsTest, ColumnLayoutRoundTripThroughColumnData) {
    Fill(List("Database"), kLibrary);
    auto* form = Show<TzvDataBaseForm>();
    // The layout as the form builds it when no stored layout exists yet; it is compared below to
    // show the changes took effect.
    const std::vector<TzvColumnState> designed = form->ColumnStates();
    QHeaderView* header = form->Grid()->header();
    EXPECT_EQ(header->sortIndicatorSection(), -1);  // no arrow while unsorted
    // Moves the section whose logical index is 2 to visual position 0. Logical indexes stay fixed;
    // only the display order changes.
    header->moveSection(header->visualIndex(2), 0); // "Title" first
    header->setSectionHidden(6, true);              // "Year"
    header->resizeSection(1, 222);                  // "Artist"
    form->SetGrouping({3});                         // by "Album"
    form->Grid()->GridModel()->SetSortColumns({{2, Qt::DescendingOrder}});
    const std::vector<TzvColumnState> changed = form->ColumnStates();
    ASSERT_NE(changed, designed);
    // One 25-byte record for each of the 14 columns, hidden ones included, so a hidden column
    // keeps its width and place.
    EXPECT_EQ(form->ColumnsToStream().size(), 14 * 25);
    Close(form); // stores the layout

    // The new form reads the layout, the grouping and the group box state stored when the first
    // form closed.
    form = Show<TzvDataBaseForm>();
    EXPECT_EQ(form->ColumnStates(), changed);
    EXPECT_EQ(form->Grid()->GridModel()->GroupColumns(), std::vector<int>{3});
    EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("GroupByBox"))->isVisible());
}

TEST_F(GridsTest, StoredLayoutOfTheWrongSizeIsLoggedAndTheDesignStays) {
    auto* designedForm = Show<TzvQueueForm>();
    const std::vector<TzvColumnState> designed = designedForm->ColumnStates();
    Close(designedForm);
    {
        // Writes ColumnData of 6 times 24 = 144 bytes under the queue form's key. 144 is not a
        // multiple of 25, so reading it must fail.
        TzvBaseDataFormSettings settings(QStringLiteral("QueueForm"));
        settings.AfterConstruction();
        settings.ColumnData = QByteArray(6 * 24, '\x01');
        // Saved inside this scope, so the value is stored before the next form reads it.
        settings.SaveSettings();
    }
    auto* form = Show<TzvQueueForm>();
    EXPECT_EQ(form->ColumnStates(), designed);
    QFile log(LogFolder() + QStringLiteral("Application.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The exception from StreamToColumns must be caught and logged under GenerateColumns, not
    // passed up to the test.
    const qsizetype line =
        text.indexOf("ExceptionHandler GenerateColumns: Size of stream incorrect in routine "
                     "StreamToColumns");
    ASSERT_GE(line, 0) << text.toStdString();
    // The text just before the message must be the class tag, which shows the base form logged it.
    EXPECT_TRUE(text.left(line).endsWith("[TzvBaseDataForm]   ")) << text.toStdString();
}

TEST_F(GridsTest, TrackNumbersAndAccentedCapitalsFitTheirCells) {
    for (const char* name : {"Database", "Queue", "History"}) {
        TzvTrackList& list = List(name);
        // One record per list, with a slash in the track number and an accented capital in the
        // artist, so each of the three forms has a row to measure.
        list.LoadWith([&] {
            TzvTrack* track = list.AddNew();
            track->SetFileName(QStringLiteral("/m/a.mp3"));
            track->SetTrackNo(QStringLiteral("13/15"));
            track->SetArtist(QStringLiteral("Ásgeir"));
        });
    }
    const std::pair<const char*, std::function<TzvBaseDataForm*()>> forms[] = {
        {"library", [&] { return Show<TzvDataBaseForm>(); }},
        {"queue", [&] { return Show<TzvQueueForm>(); }},
        {"history", [&] { return Show<TzvHistoryForm>(); }},
    };
    for (const auto& [name, show] : forms) {
        TzvTrackGrid* grid = show()->Grid();
        const QModelIndex number = grid->GridModel()->IndexOfSourceRow(0, 0);
        ASSERT_EQ(grid->GridModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("#")) << name;
        ASSERT_EQ(number.data().toString(), QStringLiteral("13/15")) << name;
        const QFontMetrics metrics(grid->font());
        // The text inside a cell is inset by the style's focus-frame margin plus one pixel on each
        // side, so both sides are subtracted from the width.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        const QRect cell = grid->visualRect(number);
        EXPECT_GE(cell.width() - 2 * margin, metrics.horizontalAdvance(QStringLiteral("13/15"))) << name;
        // The text is centred in the row: the accent and the descender stay inside it.
        EXPECT_GE(cell.height(), metrics.lineSpacing()) << name;
        // Vertically centred text starts (cell height minus font height) / 2 down, and its
        // baseline is one ascent lower. For example, a 24-pixel cell with an 18-pixel font of
        // ascent 14 puts the baseline at 3 + 14 = 17.
        const int baseline = (cell.height() - metrics.height()) / 2 + metrics.ascent();
        // The top of a tight bounding box is negative above the baseline, so a sum of 0 or more
        // keeps the accent's top inside the cell.
        EXPECT_GE(baseline + metrics.tightBoundingRect(QStringLiteral("Á")).top(), 0) << name;
        EXPECT_LE(baseline + metrics.tightBoundingRect(QStringLiteral("gj")).bottom(), cell.height()) << name;
    }
}

// The filter is checked against artist, title, album, album artist and file name, ignoring case,
// with "*" standing for any run of characters within a single field.
TEST_F(GridsTest, FilterTextMatchesFiveFieldsWithWildcards) {
    Fill(List("Database"), kLibrary);
    auto* form = Show<TzvDataBaseForm>();
    MessageRecorder messages;
    const struct {
        const char* text;
        QStringList shown;
    } cases[] = {
        {"", {"help.mp3", "bohemian.mp3", "song.mp3", "ARMY.mp3", "love.mp3"}},
        {"QUEEN", {"bohemian.mp3", "love.mp3"}},
        {"comp*artists", {"song.mp3"}}, // album artist only
        {"bjork/army", {"ARMY.mp3"}},   // file name in other case
        {"he*!", {"help.mp3"}},
        {"night*opera", {"bohemian.mp3", "love.mp3"}},
        {"opera*queen", {}}, // a wildcard never spans two fields
        {"*", {"help.mp3", "bohemian.mp3", "song.mp3", "ARMY.mp3", "love.mp3"}},
    };
    for (const auto& c : cases) {
        form->SetFilterText(QString::fromUtf8(c.text));
        // The grid keeps the list's order while filtering; only rows that do not match are left
        // out.
        EXPECT_EQ(Shown(form->Grid()), c.shown) << c.text;
        EXPECT_EQ(form->ShownCount(), c.shown.size()) << c.text;
    }
    // Every SetFilterText call sends one notice, including the first one with empty text, so the
    // count equals the 8 cases.
    EXPECT_EQ(messages.Take(ZM_GRIDFILTERCHANGED).size(), std::size(cases));
}

TEST_F(GridsTest, GroupedByArtistShowsOneRowPerArtistWithItsTrackCount) {
    Fill(List("Database"), kLibrary);
    auto* form = Show<TzvDataBaseForm>();
    MessageRecorder messages;
    QWidget* groupBox = form->findChild<QWidget*>(QStringLiteral("GroupByBox"));
    EXPECT_FALSE(groupBox->isVisible());
    form->SetGrouping({1});
    EXPECT_TRUE(groupBox->isVisible());
    TzvGridModel* model = form->Grid()->GridModel();
    QStringList groups;
    // With grouping on, each top-level row is a group. Column 0 holds the group caption and
    // SummaryRole holds the track count text.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex group = model->index(row, 0);
        groups << model->data(group).toString() + u' ' +
                      model->data(group, TzvGridModel::SummaryRole).toString();
    }
    // "The Beatles" sorts as "Beatles, the"; "Queen" and "queen" are one artist.
    EXPECT_EQ(groups, (QStringList{"Artist: Beatles, the 1 Tracks", "Artist: Bjork 1 Tracks",
                                   "Artist: Queen 2 Tracks", "Artist: Various 1 Tracks"}));
    // A selected group row stands for all its records.
    form->Grid()->selectionModel()->select(model->index(2, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QStringList selected;
    for (const TzvTrack* track : form->Grid()->SelectedRecords())
        selected << QFileInfo(track->FileName()).fileName();
    EXPECT_EQ(selected, (QStringList{"bohemian.mp3", "love.mp3"}));
    EXPECT_EQ(form->SelectedCount(), 2);

    // Clearing the grouping hides the group box and brings back the 5 plain rows. There is one
    // notice for each of the two SetGrouping calls.
    form->SetGrouping({});
    EXPECT_FALSE(groupBox->isVisible());
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(messages.Take(ZM_GRIDGROUPINGCHANGED).size(), 2u);
}

TEST_F(GridsTest, EnterAndDoubleClickRunTheDefaultActions) {
    Fill(List("Database"), kLibrary);
    Fill(List("Queue"), {{"A", "1", "", "", "/q/one.mp3"},
                         {"B", "2", "", "", "/q/two.mp3"},
                         {"C", "3", "", "", "/q/three.mp3"}});
    auto* queue = Show<TzvQueueForm>();
    auto* library = Show<TzvDataBaseForm>();

    // The Queue, enqueue default: Enter plays the focused entry, which leaves the queue.
    TzvAppSettings::Instance().DefaultEnterAction = zv::dacQueue;
    // With enqueue as the Enter action, row 1 (two.mp3) is both the focused and the only selected
    // row.
    SelectRows(queue->Grid(), 1, 1);
    QTest::keyClick(queue->Grid(), Qt::Key_Return);
    EXPECT_EQ(played_, QStringList{"/q/two.mp3"});
    EXPECT_EQ(Names(List("Queue")), (QStringList{"one.mp3", "three.mp3"}));

    // The library, play default: the focused row plays, the rest of the selection is queued.
    TzvAppSettings::Instance().DefaultEnterAction = zv::dacPlay;
    // Rows 0 to 2 are help, bohemian and song, with the focus on help. help plays and the other
    // two are appended after one.mp3 and three.mp3.
    SelectRows(library->Grid(), 0, 2);
    QTest::keyClick(library->Grid(), Qt::Key_Return);
    EXPECT_EQ(played_.back(), QStringLiteral("/m/beatles/help.mp3"));
    EXPECT_EQ(Names(List("Queue")), (QStringList{"one.mp3", "three.mp3", "bohemian.mp3", "song.mp3"}));

    // Double-click, enqueue default: the selection is appended and nothing plays.
    TzvAppSettings::Instance().DefaultDblClickAction = zv::dacQueue;
    played_.clear();
    SelectRows(library->Grid(), 3, 3);
    const QPoint cell =
        library->Grid()->visualRect(library->Grid()->GridModel()->IndexOfSourceRow(3, 2)).center();
    // Qt delivers a double-click as press, release, double-click, release. The release events
    // report no button held; the others report the left one.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, cell, library->Grid()->viewport()->mapToGlobal(cell), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(library->Grid()->viewport(), &click);
    }
    EXPECT_TRUE(played_.isEmpty());
    // Source row 3 is ARMY.mp3. It goes to the end of the queue and nothing plays.
    EXPECT_EQ(Names(List("Queue")).back(), QStringLiteral("ARMY.mp3"));
}

TEST_F(GridsTest, DeleteAsksInTheLibraryOnlyAndFocusesTheNextUnselectedRow) {
    Fill(List("Database"), kLibrary);
    Fill(List("Queue"), {{"A", "1", "", "", "/q/one.mp3"},
                         {"B", "2", "", "", "/q/two.mp3"},
                         {"C", "3", "", "", "/q/three.mp3"}});
    QStringList questions;
    // The sink answers yes to each question and keeps its text; the sink installed before is put
    // back at the end.
    const TzvMessageSink previous = SetMessageSink([&](TzvBoxKind, const QString& text) {
        questions << text;
        return true;
    });
    auto* library = Show<TzvDataBaseForm>();
    // Rows 1 to 3 are bohemian, song and ARMY. That leaves help and love, and the focus goes to
    // love, the first unselected row after the deleted ones.
    SelectRows(library->Grid(), 1, 3);
    QTest::keyClick(library->Grid(), Qt::Key_Delete);
    EXPECT_EQ(questions, QStringList{"Delete all selected records from the Music library list?"});
    EXPECT_EQ(Names(List("Database")), (QStringList{"help.mp3", "love.mp3"}));
    ASSERT_NE(library->Grid()->FocusedRecord(), nullptr);
    EXPECT_EQ(library->Grid()->FocusedRecord()->FileName(), QStringLiteral("/m/queen/love.mp3"));

    auto* queue = Show<TzvQueueForm>();
    SelectRows(queue->Grid(), 0, 1);
    // The queue deletes without asking, so the number of questions stays at the single one from
    // the library.
    QTest::keyClick(queue->Grid(), Qt::Key_Delete);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(Names(List("Queue")), QStringList{"three.mp3"});
    SetMessageSink(previous);
}

TEST_F(GridsTest, DraggedRowsJoinTheQueueInTheirOrder) {
    Fill(List("Database"), kLibrary);
    Fill(List("Queue"), {{"A", "1", "", "", "/q/one.mp3"}});
    auto* library = Show<TzvDataBaseForm>();
    auto* queue = Show<TzvQueueForm>();
    // Sorted by title, the shown order is ARMY, bohemian, help, love, song, which the ASSERT below
    // confirms before any rows are picked.
    library->Grid()->GridModel()->SetSortColumns({{2, Qt::AscendingOrder}}); // by title
    ASSERT_EQ(Shown(library->Grid()),
              (QStringList{"ARMY.mp3", "bohemian.mp3", "help.mp3", "love.mp3", "song.mp3"}));
    SelectRows(library->Grid(), 1, 3);
    std::unique_ptr<QMimeData> mime(library->Grid()->MakeDragData());
    ASSERT_TRUE(mime);
    // The rows join the queue after one.mp3, in the library's shown order.
    EXPECT_TRUE(Drop(queue->Grid(), mime.get()));
    EXPECT_EQ(Names(List("Queue")), (QStringList{"one.mp3", "bohemian.mp3", "help.mp3", "love.mp3"}));

    // The library takes no rows of other grids.
    SelectRows(queue->Grid(), 0, 0);
    std::unique_ptr<QMimeData> back(queue->Grid()->MakeDragData());
    // The library refuses a drag from the queue grid, so the drop is turned down and nothing is
    // added.
    EXPECT_FALSE(Drop(library->Grid(), back.get()));
    EXPECT_EQ(List("Database").Count(), 5);

    // Within the Queue rows move: the first two go to the place of the last row.
    SelectRows(queue->Grid(), 0, 1);
    std::unique_ptr<QMimeData> own(queue->Grid()->MakeDragData());
    EXPECT_TRUE(Drop(queue->Grid(), own.get(), 3));
    EXPECT_EQ(Names(List("Queue")), (QStringList{"help.mp3", "love.mp3", "one.mp3", "bohemian.mp3"}));
}

TEST_F(GridsTest, FilesAndFoldersDroppedFromAFileManagerAreAdded) {
    // A folder with a subfolder and a loose file. a.wav, sub/b.wav and c.wav make 3 tracks, which
    // shows that folders are read including their subfolders.
    const QString music = home_.Path() + QStringLiteral("/music/");
    QDir().mkpath(music + QStringLiteral("sub"));
    zvtest::WriteSine(music + QStringLiteral("a.wav"), 440, 0.5);
    zvtest::WriteSine(music + QStringLiteral("sub/b.wav"), 440, 0.5);
    const QString loose = home_.Path() + QStringLiteral("/c.wav");
    zvtest::WriteSine(loose, 440, 0.5);
    auto* library = Show<TzvDataBaseForm>();
    auto* history = Show<TzvHistoryForm>();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(music), QUrl::fromLocalFile(loose)});
    // The history grid refuses file URLs, so the check that its list stays empty still holds after
    // the library takes the drop.
    EXPECT_FALSE(Drop(history->Grid(), &mime)); // the History takes no files
    ASSERT_TRUE(Drop(library->Grid(), &mime));
    // Files are added after the drop returns, so the test polls for up to 20000 ms for the count
    // of 3.
    ASSERT_TRUE(WaitFor([&] { return List("Database").Count() == 3; }, 20000));
    QStringList names = Names(List("Database"));
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(List("History").Count(), 0);
}

TEST_F(GridsTest, PlayingRowIndicatorFollowsThePlayer) {
    Fill(List("Database"), kLibrary);
    auto* library = Show<TzvDataBaseForm>();
    TzvTrackGrid* grid = library->Grid();
    auto indicator = [&](int row) { return grid->IndicatorOf(grid->GridModel()->IndexOfSourceRow(row)); };
    EXPECT_EQ(indicator(1), TzvRowIndicator::None);
    for (int row : {1, 3}) {
        // The indicator is updated through notifications, so each change is awaited. Then every
        // other row of the five is checked to carry no playing mark.
        TzvPlayingTrack::Instance().SetTrack(*grid->Source()->RecordAt(row));
        ASSERT_TRUE(WaitFor([&] { return indicator(row) == TzvRowIndicator::Playing; })) << row;
        for (int other = 0; other < 5; ++other) {
            if (other == row) continue;
            EXPECT_NE(indicator(other), TzvRowIndicator::Playing) << other;
        }
    }
    // Selecting row 2 moves the focus there, and its indicator becomes the focused-and-selected
    // one.
    SelectRows(grid, 2, 2);
    EXPECT_EQ(indicator(2), TzvRowIndicator::FocusedSelected);
}

TEST_F(GridsTest, ActiveListIsAnnouncedAndClearedOnDeactivation) {
    auto* queue = Show<TzvQueueForm>();
    MessageRecorder messages;
    // Activate announces the form and Deactivate announces 0. Other notices may come between them,
    // so only the first and the last are checked.
    queue->Activate();
    queue->Deactivate();
    const auto entries = messages.Take(ZM_ACTIVEGRIDCHANGED);
    ASSERT_GE(entries.size(), 2u);
    // The form pointer is sent as its IzvDataForm base, so it is cast to that type before
    // comparison.
    EXPECT_EQ(entries.front().wParam, WPARAM(static_cast<IzvDataForm*>(queue)));
    EXPECT_EQ(entries.back().wParam, WPARAM(0));
}

TEST_F(GridsTest, QuickFilterChoosesArtistThenAlbums) {
    Fill(List("Database"), kLibrary);
    // The second Fill adds a sixth track to the same list: a second Queen album.
    Fill(List("Database"), {{"Queen", "Radio Ga Ga", "The Works", "", "/m/queen/radio.mp3"}});
    auto* library = Show<TzvDataBaseForm>();
    auto* queue = Show<TzvQueueForm>();
    library->SetQuickFilterVisible(true);
    TzvTrackGrid* artists = library->ArtistGrid();
    TzvTrackGrid* albums = library->AlbumGrid();
    auto values = [](TzvTrackGrid* grid, bool album) {
        QStringList texts;
        for (const TzvTrack* track : grid->VisibleRecords())
            texts << (album ? track->Album() : track->Artist());
        return texts;
    };
    // The artist grid lists each distinct artist once, after an "all" row. "Queen" and "queen"
    // count as one, and "The Beatles" is kept as written here.
    EXPECT_EQ(values(artists, false),
              (QStringList{"[ All artists ]", "Bjork", "Queen", "The Beatles", "Various"}));
    // The "[ All albums ]" row plus five distinct albums: Help!, A Night at the Opera, Hits, Post
    // and The Works.
    EXPECT_EQ(values(albums, true).size(), 6);

    artists->FocusSourceRow(2); // Queen
    EXPECT_EQ(values(albums, true), (QStringList{"[ All albums ]", "A Night at the Opera", "The Works"}));
    // Picking an artist limits both the album grid and the main grid to that artist's rows.
    EXPECT_EQ(Shown(library->Grid()), (QStringList{"bohemian.mp3", "love.mp3", "radio.mp3"}));
    albums->FocusSourceRow(2); // The Works
    EXPECT_EQ(Shown(library->Grid()), QStringList{"radio.mp3"});

    // Dragging the artist brings every row of that artist, whatever album is chosen.
    std::unique_ptr<QMimeData> mime(artists->MakeDragData());
    ASSERT_TRUE(mime);
    EXPECT_TRUE(Drop(queue->Grid(), mime.get()));
    EXPECT_EQ(Names(List("Queue")), (QStringList{"bohemian.mp3", "love.mp3", "radio.mp3"}));
    EXPECT_EQ(Shown(library->Grid()), QStringList{"radio.mp3"});

    // Row 0 clears the artist choice: the album grid lists all albums again and all 6 tracks are
    // shown.
    artists->FocusSourceRow(0); // all artists
    EXPECT_EQ(values(albums, true).size(), 6);
    EXPECT_EQ(library->ShownCount(), 6);
    library->SetQuickFilterVisible(false);
    // Hiding the quick filter also turns its mode off.
    EXPECT_EQ(library->FilterMode(), TzvDataBaseForm::QuickFilterMode::None);
}

TEST_F(GridsTest, IncrementalSearchFocusesTheMatchAndAnyOtherKeySelectsIt) {
    Fill(List("Database"), kLibrary);
    auto* library = Show<TzvDataBaseForm>();
    TzvTrackGrid* grid = library->Grid();
    constexpr int kTitle = 2;
    // By title the order is ARMY, bohemian, help, love, song. The current index is in the title
    // column, which is the column the search then uses.
    grid->GridModel()->SetSortColumns({{kTitle, Qt::AscendingOrder}});
    grid->setFocus();
    grid->setCurrentIndex(grid->GridModel()->IndexOfSourceRow(0, kTitle)); // Army of Me
    TzvTrack* army = grid->FocusedRecord();
    auto focused = [&] { return QFileInfo(grid->FocusedRecord()->FileName()).fileName(); };

    // "lo" matches the start of "Love of My Life", so the focus moves to love.mp3 while the
    // selection stays on ARMY.
    QTest::keyClicks(grid, QStringLiteral("lo"));
    EXPECT_EQ(grid->SearchText(), QStringLiteral("lo"));
    EXPECT_EQ(grid->SearchColumn(), kTitle);
    EXPECT_EQ(focused(), QStringLiteral("love.mp3"));
    // The search moves the focus only; the selection stays until another key is pressed.
    EXPECT_EQ(grid->SelectedRecords(), std::vector<TzvTrack*>{army});
    // A key that would leave no match is dropped, so the search text and the focus stay as they
    // were.
    QTest::keyClick(grid, Qt::Key_X); // no title starts with "lox": not taken
    EXPECT_EQ(grid->SearchText(), QStringLiteral("lo"));
    // Each Backspace takes off one character. The second one empties the text, so "H" starts a new
    // search that finds "Help!".
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(grid->SearchText(), QStringLiteral("l"));
    QTest::keyClick(grid, Qt::Key_Backspace);
    QTest::keyClicks(grid, QStringLiteral("H"));
    EXPECT_EQ(grid->SearchText(), QStringLiteral("H"));
    EXPECT_EQ(focused(), QStringLiteral("help.mp3"));

    // Enter first selects the found row, then plays it.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(grid->SearchText().isEmpty());
    EXPECT_EQ(played_, QStringList{"/m/beatles/help.mp3"});
    EXPECT_EQ(grid->SelectedRecords(), std::vector<TzvTrack*>{grid->FocusedRecord()});

    // Esc ends a search and does nothing else.
    QTest::keyClicks(grid, QStringLiteral("so"));
    EXPECT_EQ(focused(), QStringLiteral("song.mp3"));
    // After Escape the selection matches the focused song.mp3, as it does after any other
    // non-search key, and nothing is played.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(grid->SearchText().isEmpty());
    EXPECT_EQ(grid->SelectedRecords(), std::vector<TzvTrack*>{grid->FocusedRecord()});
}

TEST_F(GridsTest, FocusNextRowFollowsTheDisplayedOrderAndWraps) {
    Fill(List("Database"), kLibrary);
    Fill(List("History"), {{"A", "B", "C", "", "/m/history.mp3"}}); // no grid shows it
    auto* library = Show<TzvDataBaseForm>();
    TzvTrackGrid* grid = library->Grid();
    grid->GridModel()->SetSortColumns({{2, Qt::AscendingOrder}}); // by title
    TzvPublicDataModule& data = TzvPublicDataModule::Instance();
    // Starting at help.mp3 in title order, the next rows are love and song, then the order wraps
    // to ARMY, bohemian and back to help after five steps.
    TzvTrack* record = List("Database").FindByFileName(QStringLiteral("/m/beatles/help.mp3"));
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        record = data.FocusNextRow(record);
        ASSERT_TRUE(record);
        // FocusNextRow also moves the grid's focus to the record it returns.
        EXPECT_EQ(grid->FocusedRecord(), record);
        order << QFileInfo(record->FileName()).fileName();
    }
    EXPECT_EQ(order, (QStringList{"love.mp3", "song.mp3", "ARMY.mp3", "bohemian.mp3", "help.mp3"}));
    // A record in a list that no grid shows, or a null record, gives null.
    EXPECT_EQ(data.FocusNextRow(List("History").Get(0)), nullptr);
    EXPECT_EQ(data.FocusNextRow(nullptr), nullptr);
}

TEST_F(GridsTest, LocatePlayingTrackCentresItsRowAsFarAsTheRowsAllow) {
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i)
        files.push_back(QStringLiteral("/m/%1.mp3").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    std::vector<Rec> records;
    for (const std::string& file : files)
        records.push_back({"Artist", "Title", "Album", "", file.c_str()});
    Fill(List("Database"), records);
    auto* library = Show<TzvDataBaseForm>();
    TzvTrackGrid* grid = library->Grid();
    QScrollBar* scroll = grid->verticalScrollBar();
    const int middle = grid->viewport()->height() / 2;
    // Row 100 can be centred. Row 1 is too close to the top, so the scroll stays at 0, and row 199
    // is the last row, so the scroll stops at its maximum.
    for (int row : {100, 1, 199}) {
        TzvPlayingTrack::Instance().SetFileName(QString::fromStdString(files[std::size_t(row)]));
        ASSERT_TRUE(TzvPublicDataModule::Instance().LocatePlayingTrack(grid)) << row;
        EXPECT_EQ(grid->FocusedSourceRow(), row);
        const QRect shown = grid->visualRect(grid->currentIndex());
        EXPECT_TRUE(grid->viewport()->rect().contains(shown)) << row;
        if (row == 1)
            EXPECT_EQ(scroll->value(), 0);
        else if (row == 199)
            EXPECT_EQ(scroll->value(), scroll->maximum());
        else
            EXPECT_LT(std::abs(shown.center().y() - middle), shown.height() * 2) << row;
    }
    // Clears the playing file so the next test starts without one.
    TzvPlayingTrack::Instance().SetFileName({});
}

namespace {

/// A file manager on the session bus that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown << uris; }
};

} // namespace

TEST_F(GridsTest, OpenInExplorerAsksTheFileManagerAndOpensTheFolderWithoutOne) {
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "the tests run inside dbus-run-session";
    const QString file = QDir(home_.Path()).filePath(QStringLiteral("My Music/a b.mp3"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Creates an empty file so the path exists; the space in its name is checked in its encoded
    // form below.
    QFile(file).open(QIODevice::WriteOnly);
    Fill(List("Database"), {{"A", "Here", "", "", ""},
                            {"B", "Gone", "", "", "/m/gone.mp3"},
                            {"C", "Stream", "", "", "http://radio.example/live"}});
    // The real path is set after the fill because it is built at run time, while Rec holds only
    // string constants.
    List("Database").Get(0)->SetFileName(file);
    auto* library = Show<TzvDataBaseForm>();
    TzvTrackGrid* grid = library->Grid();
    QList<QUrl> folders;
    // Records the folder to open instead of starting a program, and reports success.
    SetFolderOpener([&](const QUrl& url) {
        folders << url;
        return true;
    });

    // No file manager on the bus: the folder is opened.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    // This part runs only when the bus cannot start a file manager on demand, because only then
    // should the folder opener be used.
    if (!activatable.value().contains(service)) {
        SelectRows(grid, 0, 0);
        TzvPublicDataModule::OpenInExplorer(grid);
        ASSERT_TRUE(WaitFor([&] { return !folders.isEmpty(); }));
        EXPECT_EQ(folders, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absolutePath())});
    }

    // A file manager on the bus is asked to show the file, by its URL.
    FakeFileManager manager;
    // A second connection named "fm" owns the service, so the grid's calls go out over the bus
    // instead of staying inside one connection.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
    ASSERT_TRUE(other.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                     QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(other.registerService(service));
    folders.clear();
    SelectRows(grid, 0, 0);
    TzvPublicDataModule::OpenInExplorer(grid);
    ASSERT_TRUE(WaitFor([&] { return !manager.shown.isEmpty(); }));
    // The file is sent as a fully encoded file URL, so the space in "a b.mp3" becomes %20.
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    // Gives a folder opening time to happen, to show that none came while a file manager answered.
    QTest::qWait(50);
    EXPECT_TRUE(folders.isEmpty());

    // A missing file is named in an error and nobody is asked.
    SelectRows(grid, 1, 1);
    TzvPublicDataModule::OpenInExplorer(grid);
    QTest::qWait(50);
    ASSERT_EQ(boxes_.Texts().size(), 1);
    EXPECT_TRUE(boxes_.Texts()[0].startsWith(QStringLiteral("The file \"/m/gone.mp3\" does not exist.")));
    // So is a stream, which has no file.
    SelectRows(grid, 2, 2);
    TzvPublicDataModule::OpenInExplorer(grid);
    QTest::qWait(50);
    ASSERT_EQ(boxes_.Texts().size(), 2);
    EXPECT_EQ(
        boxes_.Texts()[1],
        QStringLiteral("\"http://radio.example/live\" is an internet stream, not a file on this computer."));
    // The stream leads to its own error, and the file manager still holds only the one earlier
    // request.
    EXPECT_EQ(manager.shown.size(), 1);
    EXPECT_TRUE(folders.isEmpty());

    // Undoes the registrations and the opener hook so later tests see the bus and the opener as
    // before.
    other.unregisterService(service);
    other.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    SetFolderOpener({});
}

TEST_F(GridsTest, RadioStationDialogAcceptsANameWithAStreamAddressOnly) {
    const struct {
        const char* name;
        const char* address;
        bool ok;
    } cases[] = {
        {"", "http://radio.example/live", false},
        {"Jazz Radio", "", false},
        {"Jazz Radio", "ftp://radio.example/live", false},
        {"Jazz Radio", "file:///home/me/jazz.pls", false},
        {"Jazz Radio", "/home/me/jazz.pls", false},
        {"Jazz Radio", "http://", false},
        {"   ", "http://radio.example/live", false},
        {"Jazz Radio", "HTTP://radio.example:8000/live", true},
        {"Jazz Radio", "https://radio.example/jazz.pls", true},
        {"Jazz Radio", "mms://radio.example/jazz", true},
    };
    TzvRadioStationDialog dialog({});
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edName"));
    auto* address = dialog.findChild<QLineEdit*>(QStringLiteral("edAddress"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
    auto* hint = dialog.findChild<QLabel*>(QStringLiteral("lbHint"));
    ASSERT_TRUE(name && address && ok && hint);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.address);
        name->setText(QString::fromLatin1(c.name));
        address->setText(QString::fromLatin1(c.address));
        EXPECT_EQ(ok->isEnabled(), c.ok);
        // The hint is empty exactly when OK is enabled; otherwise it says what is still missing.
        EXPECT_EQ(hint->text().isEmpty(), c.ok); // says what is missing
    }
    // Every control can be found by name and read out.
    for (const char* control : {"edName", "edAddress", "cbGenre", "cbRating", "btnOK", "btnCancel"}) {
        const QWidget* widget = dialog.findChild<QWidget*>(QString::fromLatin1(control));
        ASSERT_TRUE(widget) << control;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << control;
    }
}

/// The radio list with its popup's items open to the test.
class RadioFormWithPopup : public TzvRadioForm {
public:
    using TzvRadioForm::FillPopup;
};

TEST_F(GridsTest, RadioStationsAreAddedEditedAndDeletedThroughTheDialog) {
    QStringList questions;
    const TzvMessageSink previous = SetMessageSink([&](TzvBoxKind, const QString& text) {
        questions << text;
        return true;
    });
    auto* radio = Show<RadioFormWithPopup>();
    TzvTrackGrid* grid = radio->Grid();
    TzvTrackList& stations = List("Radio");
    // Waits until the dialog exists, is shown and has the focus. It returns null after a failed
    // expectation when that never happens.
    const auto openDialog = [&] {
        TzvRadioStationDialog* dialog = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            dialog = radio->findChild<TzvRadioStationDialog*>();
            return dialog && dialog->isVisible() && dialog->isActiveWindow();
        }));
        return dialog;
    };

    // The new-item row opens the dialog; it is filled from the keyboard alone.
    auto* newRow = radio->findChild<QAbstractButton*>(QStringLiteral("NewItemRow"));
    ASSERT_TRUE(newRow);
    EXPECT_EQ(newRow->text(), QStringLiteral("Click here to add a new radiostation"));
    // The new-item row lies fully above the grid.
    EXPECT_LT(newRow->geometry().bottom(), grid->geometry().top() + 1);
    QTest::mouseClick(newRow, Qt::LeftButton);
    TzvRadioStationDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Radio station"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("edName"));
    // Name, then Tab to the address, then Tab to the next control (the genre, per the check
    // below). Return accepts the dialog.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Jazz Radio"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("edAddress"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("http://jazz.example/live"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Jazz"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(stations.Count(), 1);
    TzvTrack* station = stations.Get(0);
    EXPECT_EQ(station->Artist(), QStringLiteral("Jazz Radio"));
    EXPECT_EQ(station->FileName(), QStringLiteral("http://jazz.example/live"));
    EXPECT_EQ(station->Genre(), QStringLiteral("Jazz"));
    // A station added without choosing a rating gets rating 0.
    EXPECT_EQ(station->Rating(), 0);
    EXPECT_EQ(grid->FocusedRecord(), station);
    // The dialog is deleted later, not at once, so its disappearance is awaited before the next
    // step looks for a dialog.
    ASSERT_TRUE(WaitFor([&] { return !radio->findChild<TzvRadioStationDialog*>(); }));

    // Insert opens it too; Escape adds nothing.
    QTest::keyClick(grid, Qt::Key_Insert);
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(stations.Count(), 1);
    ASSERT_TRUE(WaitFor([&] { return !radio->findChild<TzvRadioStationDialog*>(); }));

    // A double-click on the name edits the station, which loses its states.
    station->SetState(TzvTrackStates{tsNewlyAdded, tsTagNotSaved});
    const auto doubleClick = [&](int column) {
        const QPoint cell = grid->visualRect(grid->GridModel()->IndexOfSourceRow(0, column)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, cell, grid->viewport()->mapToGlobal(cell), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(grid->viewport(), &click);
        }
    };
    // Column 0, the name, opens the edit dialog; column 3 plays the station instead.
    doubleClick(0);
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("edAddress"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edName"))->text(), QStringLiteral("Jazz Radio"));
    EXPECT_EQ(address->text(), QStringLiteral("http://jazz.example/live"));
    auto* rating = dialog->findChild<QComboBox*>(QStringLiteral("cbRating"));
    // Picks the entry whose stored data is 2, whatever its position or text in the combo box.
    rating->setCurrentIndex(rating->findData(2));
    address->setText(QStringLiteral("https://jazz.example/jazz.pls"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_EQ(station->FileName(), QStringLiteral("https://jazz.example/jazz.pls"));
    EXPECT_EQ(station->Rating(), 2);
    EXPECT_TRUE(station->State().IsEmpty());
    EXPECT_TRUE(played_.isEmpty());
    ASSERT_TRUE(WaitFor([&] { return !radio->findChild<TzvRadioStationDialog*>(); }));
    // Elsewhere a double-click plays the station.
    doubleClick(3);
    EXPECT_EQ(played_, QStringList{"https://jazz.example/jazz.pls"});
    EXPECT_FALSE(radio->findChild<TzvRadioStationDialog*>());

    // The popup offers Edit and Delete; Delete asks first.
    QMenu popup;
    // Fills a menu of the test's own, so the items can be listed without opening it on screen.
    radio->FillPopup(popup);
    QStringList items;
    for (QAction* action : popup.actions())
        if (!action->isSeparator()) items << action->text();
    EXPECT_TRUE(items.contains(QStringLiteral("Edit radio station...")));
    auto* edit = radio->findChild<QAction*>(QStringLiteral("actEditStation"));
    auto* remove = radio->findChild<QAction*>(QStringLiteral("actDeleteStations"));
    ASSERT_TRUE(edit && remove);
    // The Edit and Delete items are the form's own named actions, so triggering them below is the
    // same as picking them from the menu.
    EXPECT_TRUE(popup.actions().contains(edit) && popup.actions().contains(remove));
    edit->trigger();
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->reject();
    ASSERT_TRUE(WaitFor([&] { return !radio->findChild<TzvRadioStationDialog*>(); }));
    SelectRows(grid, 0, 0);
    // The station is selected first because Delete acts on the selection. The single question
    // names the Radio list and is answered yes.
    remove->trigger();
    EXPECT_EQ(questions, QStringList{"Delete all selected records from the Radio list?"});
    EXPECT_EQ(stations.Count(), 0);
    SetMessageSink(previous);
}

// In-place editing: a value that was changed clears the station's states, and an editor closed
// without a change keeps them.
TEST_F(GridsTest, RadioInPlaceEditsClearTheStationsStates) {
    TzvTrack* station = List("Radio").AddNew();
    station->SetFileName(QStringLiteral("http://radio.example/live"));
    auto* radio = Show<TzvRadioForm>();
    TzvTrackGrid* grid = radio->Grid();
    SelectRows(grid, 0, 0);

    // A value typed in changes the station, which then carries no states.
    station->SetState(TzvTrackStates{tsNewlyAdded, tsTagNotSaved});
    QCoreApplication::processEvents(); // the list's notification of the states
    // Opens the in-place editor on the name column of the current row.
    grid->edit(grid->currentIndex().siblingAtColumn(0));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Radio Paradise"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor closes after the key event, so the test waits until no edit is active.
    ASSERT_TRUE(WaitFor([&] { return !grid->Editing(); }));
    EXPECT_EQ(station->Artist(), QStringLiteral("Radio Paradise"));
    EXPECT_TRUE(station->State().IsEmpty());

    // Closing an editor without a change leaves the states alone.
    station->SetState(TzvTrackStates{tsNewlyAdded});
    QCoreApplication::processEvents();
    grid->edit(grid->currentIndex().siblingAtColumn(0));
    editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !grid->Editing(); }));
    // Return without a change leaves tsNewlyAdded in place.
    EXPECT_TRUE(station->State().Contains(tsNewlyAdded));

    // Tab keeps what was typed and moves the editor on to the next column.
    grid->edit(grid->currentIndex().siblingAtColumn(0));
    editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Radio Swiss Jazz"));
    // Tab saves the typed name at once and opens the editor again on column 1.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(station->Artist(), QStringLiteral("Radio Swiss Jazz"));
    EXPECT_TRUE(grid->Editing());
    EXPECT_EQ(grid->currentIndex().column(), 1);
}

#include "Grids_test.moc"
