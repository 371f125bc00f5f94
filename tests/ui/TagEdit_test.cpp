// The tag editor panel, the filename-to-tag wizard, the organizer dialog and "Add folder", driven
// offscreen as a user would. Set ZEVO_SCREENSHOTS to keep PNGs of the windows.

#include "TestSupport.h"
#include "core/Dispatcher_zv.h"
#include "core/Singletons_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/DataSource_zv.h"
#include "library/FileLookout_zv.h"
#include "library/GridView_zv.h"
#include "library/PublicDM.h"
#include "library/TrackTags_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagFixtures.h"
#include "tags/TagSettings_zv.h"
#include "tags/Tags_zv.h"
#include "ui/Commands_zv.h"
#include "ui/FormInterfaces_zv.h"
#include "ui/grids/DatabaseFrm.h"
#include "ui/grids/TrackGrid_zv.h"
#include "ui/tags/FilenameTagWizardFrm.h"
#include "ui/tags/OrganizeFrm.h"
#include "ui/tags/SearchProgressFrm.h"
#include "ui/tags/TagEditFrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Saves a PNG of the widget into the ZEVO_SCREENSHOTS folder, named after the given name, and does
// nothing when that variable is unset.
void Screenshot(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("ZEVO_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QApplication::processEvents(); // pending layout requests
    w->grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

// Looks a child up by object name and records a nonfatal failure naming it when it is missing. The
// pointer is returned either way.
template <class T> T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Builds three tracks, One, Two and Three, by the same band on the same album, with different
// years and a mixed genre. Word rules are off while each test runs so texts stay as typed, and
// TearDown turns them back on.
class TagEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzvTagSettings::Instance().SetUseWordRules(false);
        const char* titles[] = {"One", "Two", "Three"};
        for (int i = 0; i < 3; ++i) {
            TzvTrack* t = list_.AddNew();
            t->SetFileName(
                QStringLiteral("/music/Band/0%1 - Band - %2.mp3").arg(i + 1).arg(QLatin1String(titles[i])));
            t->SetTitle(QString::fromLatin1(titles[i]));
            t->SetArtist(QStringLiteral("Band"));
            t->SetAlbum(QStringLiteral("Same Album"));
            // The years 1990, 1991 and 1992 differ, so a multi-record load shows the year as
            // mixed.
            t->SetYear(QStringLiteral("199%1").arg(i));
            // Only the middle track is Pop, so the genre is mixed as well.
            t->SetGenre(i == 1 ? QStringLiteral("Pop") : QStringLiteral("Rock"));
            // The state is cleared so that any flag found later was set by the form.
            t->SetState({});
            records_.push_back(t);
        }
    }
    void TearDown() override { TzvTagSettings::Instance().SetUseWordRules(true); }

    TestHome home_;
    CapturedBoxes boxes_;
    TzvTrackList list_;
    // Holds the pointers AddNew returned, in the order of the titles.
    std::vector<TzvTrack*> records_;
};

TEST_F(TagEditTest, ManyRecordsShowSharedFieldsAndSaveOnlyTickedOnes) {
    TzvTagEditForm form;
    form.resize(380, 700);
    form.show();
    form.LoadRecords(records_);

    EXPECT_EQ(Child<QLabel>(&form, "lblSelection")->text(), QStringLiteral("3 files selected"));
    auto* album = Child<QCheckBox>(&form, "chkAlbum");
    auto* title = Child<QCheckBox>(&form, "chkTitle");
    auto* genre = Child<QCheckBox>(&form, "chkGenre");
    // The album is the same on all three tracks, so it is ticked and shown.
    EXPECT_TRUE(album->isChecked());
    EXPECT_EQ(Child<QComboBox>(&form, "cbAlbum")->currentText(), QStringLiteral("Same Album"));
    // The titles differ, so the title is unticked, its edit is disabled and left empty.
    EXPECT_FALSE(title->isChecked());
    EXPECT_FALSE(Child<QLineEdit>(&form, "edTitle")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(&form, "edTitle")->text().isEmpty());
    EXPECT_FALSE(Child<QCheckBox>(&form, "chkYear")->isChecked()); // 1990, 1991, 1992
    EXPECT_FALSE(Child<QCheckBox>(&form, "chkPicture")->isChecked());
    EXPECT_FALSE(form.Modified());
    EXPECT_FALSE(form.actSave->isEnabled());
    Screenshot(&form, "tageditor-three-tracks");

    // Clicks near the left edge, at mid-height, to tick the box the way a user would.
    QTest::mouseClick(genre, Qt::LeftButton, {}, QPoint(4, genre->height() / 2));
    ASSERT_TRUE(genre->isChecked());
    Child<QComboBox>(&form, "cbGenre")->setEditText(QStringLiteral("Jazz"));
    // Editing a ticked field is what enables Save.
    EXPECT_TRUE(form.actSave->isEnabled());
    form.actSave->trigger();

    // Genre, the only ticked changed field, is written to every record. The mixed year and the
    // untouched album and picture stay as they were.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        EXPECT_EQ(records_[i]->Genre(), QStringLiteral("Jazz"));
        EXPECT_EQ(records_[i]->Year(), QStringLiteral("199%1").arg(i)); // mixed, untouched
        EXPECT_EQ(records_[i]->Album(), QStringLiteral("Same Album"));
        EXPECT_TRUE(records_[i]->PictureFile().isEmpty());
    }
    EXPECT_EQ(records_[0]->Title(), QStringLiteral("One"));
    EXPECT_EQ(records_[2]->Title(), QStringLiteral("Three"));
    // Saving clears the modified state.
    EXPECT_FALSE(form.Modified());
}

TEST_F(TagEditTest, OneRecordEditsEveryFieldAndKeepsItsPictureUnlessReplaced) {
    TzvTagEditForm form;
    form.show();
    form.LoadRecords({records_[1]});
    EXPECT_EQ(Child<QLabel>(&form, "lblSelection")->text(), QStringLiteral("1 file selected"));
    auto* title = Child<QCheckBox>(&form, "chkTitle");
    EXPECT_TRUE(title->isChecked());
    // With one record, every field is ticked and the tick cannot be taken off.
    EXPECT_FALSE(title->isEnabled());
    auto* edTitle = Child<QLineEdit>(&form, "edTitle");
    EXPECT_EQ(edTitle->text(), QStringLiteral("Two"));

    edTitle->setText(QStringLiteral("Deux"));
    // The swap runs after the edit, so "Deux" becomes the artist and "Band" becomes the title.
    form.actSwapArtistTitle->trigger();
    form.SaveEdits();
    EXPECT_EQ(records_[1]->Title(), QStringLiteral("Band"));
    EXPECT_EQ(records_[1]->Artist(), QStringLiteral("Deux"));
    EXPECT_TRUE(records_[1]->PictureFile().isEmpty()); // a save of texts keeps the file's picture
    // After the save the record is flagged tsTagNotSaved.
    EXPECT_TRUE(records_[1]->State().Contains(tsTagNotSaved));

    // Dropped files: a text file is passed over, the JPEG becomes the picture.
    const QString text = home_.Path() + QStringLiteral("/notes.txt");
    const QString jpeg = home_.Path() + QStringLiteral("/cover.jpg");
    fixtures::WriteFile(text, "not a picture");
    QImage cover(400, 200, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    ASSERT_TRUE(cover.save(jpeg, "JPG"));
    EXPECT_TRUE(form.acceptDrops());
    // The drop carries a folder, a text file and a JPEG. Only the JPEG is used, and the call
    // returns true.
    EXPECT_TRUE(form.DropFiles(
        {QUrl::fromLocalFile(home_.Path()), QUrl::fromLocalFile(text), QUrl::fromLocalFile(jpeg)}));
    EXPECT_TRUE(form.Modified());
    // The 400 × 200 image is scaled to 150 × 75, keeping its 2:1 ratio.
    EXPECT_EQ(form.Picture().size(), QSize(150, 75));
    form.SaveEdits();
    EXPECT_FALSE(records_[1]->PictureFile().isEmpty());
    // Once the picture is saved, the record is flagged tsTagHasImage.
    EXPECT_TRUE(records_[1]->State().Contains(tsTagHasImage));
}

TEST_F(TagEditTest, ChangingTheSelectionWithUnsavedEditsAsksAndNoDropsThem) {
    TzvTagEditForm form;
    form.LoadRecords({records_[0]});
    Child<QLineEdit>(&form, "edTitle")->setText(QStringLiteral("Changed"));
    form.LoadRecords({records_[1]});
    // Exactly one question box appears when the selection changes.
    ASSERT_EQ(boxes_.Texts().size(), 1);
    EXPECT_EQ(boxes_.Texts()[0],
              QStringLiteral("The tags are changed\r\n\r\nDo you want to save the changes now?"));
    // With the captured box's answer, the first record keeps its title, and the form moves on to
    // the second record with its edit gone.
    EXPECT_EQ(records_[0]->Title(), QStringLiteral("One"));
    EXPECT_EQ(form.Records(), std::vector<TzvTrack*>{records_[1]});
    EXPECT_FALSE(form.Modified());
}

TEST_F(TagEditTest, SaveAndNextFollowsTheGridAndMovesFromTheLastRowToTheFirst) {
    TzvPublicDataModule& data = TzvPublicDataModule::Instance();
    TzvTrackList& library = *data.ListByName(QStringLiteral("Database"));
    library.AddTracks(records_); // One, Two, Three
    // Finds a library track by title, with a linear search. Returns null when no track matches.
    auto byTitle = [&](const char* title) {
        for (int i = 0; i < library.Count(); ++i)
            if (library.Get(i)->Title() == QLatin1String(title)) return library.Get(i);
        return static_cast<TzvTrack*>(nullptr);
    };
    {
        TzvDataSource* source = data.DataSourceOf(&library);
        // Only the title column is shown, so the grid order depends on the titles alone.
        source->SetColumns({ciTitle});
        TzvTrackGrid grid(source);
        // Sorted ascending by title the rows are One, Three, Two, so "Two" is the last row.
        grid.GridModel()->SetSortColumns({{0, Qt::AscendingOrder}}); // One, Three, Two
        TzvTagEditForm form;
        form.LoadRecords({byTitle("Two")}); // the last row
        Child<QLineEdit>(&form, "edYear")->setText(QStringLiteral("2001"));
        ASSERT_TRUE(form.actSaveAndNext->isEnabled());
        // Save and next from the last row wraps to the first row, "One", and moves the grid's
        // focus there too.
        form.actSaveAndNext->trigger();
        EXPECT_EQ(byTitle("Two")->Year(), QStringLiteral("2001"));
        EXPECT_EQ(form.Records(), std::vector<TzvTrack*>{byTitle("One")});
        EXPECT_EQ(grid.FocusedRecord(), byTitle("One"));

        // The row after "One" in the grid, not in the list.
        Child<QLineEdit>(&form, "edYear")->setText(QStringLiteral("2002"));
        // The next row after "One" is "Three" in the grid, even though "Two" follows "One" in the
        // list.
        form.actSaveAndNext->trigger();
        EXPECT_EQ(byTitle("One")->Year(), QStringLiteral("2002"));
        EXPECT_EQ(form.Records(), std::vector<TzvTrack*>{byTitle("Three")});
    }
    TzvSingletons::FreeAll(); // before the test's home goes
}

/// A list window as the grids present themselves to the panel: a form with a grid view.
class StandInGridForm : public QWidget, public IzvDataForm, public IzvGridView {
public:
    explicit StandInGridForm(TzvTrackList* list) : list_(list) {}
    int SelectedCount() const override { return int(selection.size()); }
    QString ListName() const override { return QStringLiteral("Database"); }
    QString ListCaption() const override { return QStringLiteral("Music files"); }
    // The form is its own grid view. The const_cast is needed because the accessor is const.
    IzvGridView* GridView() const override { return const_cast<StandInGridForm*>(this); }
    int ShownCount() const override { return list_->Count(); }
    int TotalCount() const override { return list_->Count(); }
    TzvTrackList* List() const override { return list_; }
    TzvTrack* FocusedRecord() const override { return focused; }
    std::vector<TzvTrack*> SelectedRecords() const override { return selection; }
    void DeleteFocusedRow() override {}
    // Always succeeds and just stores the record, so the grid's focus can be checked afterwards.
    bool FocusRecord(TzvTrack* record) override {
        focused = record;
        return true;
    }
    std::vector<TzvTrack*> selection;
    TzvTrack* focused = nullptr;

private:
    TzvTrackList* list_;
};

TEST_F(TagEditTest, FollowsTheSelectionOfTheActiveGrid) {
    TzvTagEditForm form;
    form.show();
    StandInGridForm grid(&list_);
    QApplication::processEvents(); // the panel registers with the dispatcher
    PostToAll(ZM_ACTIVEGRIDCHANGED, WPARAM(static_cast<IzvDataForm*>(&grid))); // either side names it
    grid.selection = {records_[0], records_[2]};
    // The selection change names the grid by its QObject pointer.
    PostToAll(ZM_GRIDSELECTIONCHANGED, WPARAM(static_cast<QObject*>(&grid)));
    // The messages are posted, so the test waits until the panel has taken up both records.
    ASSERT_TRUE(WaitFor([&] { return form.Records().size() == 2; }));
    EXPECT_EQ(form.Records(), (std::vector<TzvTrack*>{records_[0], records_[2]}));

    // Hidden, the panel leaves its records alone.
    form.hide();
    grid.selection = {records_[1]};
    // With the panel hidden, this change must not reach its records.
    PostToAll(ZM_GRIDSELECTIONCHANGED, WPARAM(static_cast<QObject*>(&grid)));
    QApplication::processEvents();
    EXPECT_EQ(form.Records(), (std::vector<TzvTrack*>{records_[0], records_[2]}));
    PostToAll(ZM_ACTIVEGRIDCHANGED, 0);
    QApplication::processEvents();
}

TEST_F(TagEditTest, OpensOnTheSelectionOfTheListThatWasActiveBeforeIt) {
    StandInGridForm grid(&list_);
    grid.selection = records_;
    TzvCommandsDataModule& commands = TzvCommandsDataModule::Instance();
    QApplication::processEvents(); // the commands module registers with the dispatcher
    PostToAll(ZM_ACTIVEGRIDCHANGED, WPARAM(static_cast<IzvDataForm*>(&grid)));
    ASSERT_TRUE(WaitFor([&] { return commands.ActiveList() == &grid; }));

    TzvTagEditForm form; // made only now, as the main window does on "Edit tags"
    form.show();
    // A panel created after the list became active still picks up its three selected records.
    ASSERT_TRUE(WaitFor([&] { return form.Records().size() == 3; }));
    EXPECT_EQ(Child<QLabel>(&form, "lblSelection")->text(), QStringLiteral("3 files selected"));
    commands.SetActiveList(nullptr);
}

TEST_F(TagEditTest, RecordsWhoseFilesTakeNoTagsSaySoAndKeepTheEditsInTheLibrary) {
    const struct {
        std::vector<const char*> files;
        const char* note;
    } cases[] = {
        {{"/m/a.mp3", "/m/b.MP3"}, ""},
        {{"/m/a.wav"},
         "Zevo writes tags into MP3 files only: changes to WAV files are kept in the library, not in the "
         "files."},
        {{"/m/a.wav", "/m/b.flac", "/m/c.mp3", "/m/d.wav", "http://radio.example/live"},
         "Zevo writes tags into MP3 files only: changes to WAV files, FLAC files and radio stations are "
         "kept in the library, not in the files."},
    };
    for (const auto& c : cases) {
        std::vector<TzvTrack*> records;
        for (const char* file : c.files) {
            // The tracks pile up in list_ across cases, but each case checks only its own vector.
            records.push_back(list_.AddNew());
            records.back()->SetFileName(QString::fromLatin1(file));
        }
        EXPECT_EQ(TagsKeptInLibraryText(records), QString::fromLatin1(c.note));
    }

    TzvTagEditForm form;
    form.resize(320, 700);
    form.show();
    TzvTrack* wav = list_.AddNew();
    wav->SetFileName(QStringLiteral("/m/a.wav"));
    form.LoadRecords({wav});
    auto* note = Child<QLabel>(&form, "lblTagsKept");
    // The note shows for a WAV file.
    EXPECT_TRUE(note->isVisible());
    Screenshot(&form, "tageditor-wav");
    EXPECT_TRUE(note->text().contains(QStringLiteral("WAV files")));
    // Typing key by key marks the form as modified, the way a user's typing would.
    QTest::keyClicks(Child<QPlainTextEdit>(&form, "edComment"), QStringLiteral("live take"));
    ASSERT_TRUE(form.actSave->isEnabled());
    form.actSave->trigger();
    // The comment is kept in the library record.
    EXPECT_EQ(wav->Comment(), QStringLiteral("live take"));

    form.LoadRecords({records_[0]}); // an MP3
    // Loading an MP3 hides the note again.
    EXPECT_FALSE(note->isVisible());
}

TEST_F(TagEditTest, SavingTheYearOfASelectionRefreshesTheAlbumPanel) {
    TzvPublicDataModule& data = TzvPublicDataModule::Instance();
    // Waits for the lists to load before looking up the library list by name.
    ASSERT_TRUE(WaitFor([&] { return data.ListsLoaded(); }));
    TzvTrackList& library = *data.ListByName(QStringLiteral("Database"));
    library.AddTracks(records_);
    {
        TzvDataBaseForm albums;
        albums.FinishCreating();
        albums.resize(900, 500);
        albums.show();
        albums.SetAlbumInfoVisible(true);
        QApplication::processEvents(); // registers with the dispatcher
        // The first track is focused before the album info is read. Entry 2 of the info texts is
        // the year, here 1990.
        albums.Grid()->FocusRecord(library.Get(0));
        albums.UpdateAlbumInfo();
        ASSERT_EQ(albums.AlbumInfoTexts().value(2), QStringLiteral("1990"));

        TzvTagEditForm form;
        form.show();
        form.LoadRecords({library.Get(0), library.Get(1), library.Get(2)});
        auto* year = Child<QCheckBox>(&form, "chkYear");
        // The year is ticked by hand because the three years differ.
        year->setChecked(true);
        Child<QLineEdit>(&form, "edYear")->setText(QStringLiteral("2001"));
        form.actSave->trigger();
        // The panel is refreshed through messages, so the test waits for the new year to appear.
        EXPECT_TRUE(WaitFor([&] { return albums.AlbumInfoTexts().value(2) == QStringLiteral("2001"); }))
            << albums.AlbumInfoTexts().value(2).toStdString();
        EXPECT_EQ(albums.Grid()->FocusedRecord(), library.Get(0)); // the row stays focused
    }
    TzvSingletons::FreeAll(); // before the test's home goes
}

TEST_F(TagEditTest, WizardPreviewsAMaskAndSavesTheGrid) {
    TzvFilenameTagWizardForm wizard(nullptr, records_);
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Filename to tag wizard - 3 file(s) selected"));
    auto* save = Child<QPushButton>(&wizard, "btnSave");
    // A mask with no placeholders gives no preview rows, and Save stays disabled.
    wizard.SetMask(QStringLiteral("no fields"));
    EXPECT_EQ(wizard.Grid()->rowCount(), 0);
    EXPECT_FALSE(save->isEnabled());

    wizard.SetMask({});
    // Each click appends a placeholder. After the first two clicks " - " is appended as well, so
    // the mask becomes "%5 - %1 - %2".
    for (const char* label : {"lblPlaceholder5", "lblPlaceholder1", "lblPlaceholder2"}) {
        QTest::mouseClick(Child<QWidget>(&wizard, label), Qt::LeftButton);
        if (QByteArray(label) != "lblPlaceholder2")
            wizard.SetMask(Child<QComboBox>(&wizard, "cbxMask")->currentText() + QStringLiteral(" - "));
    }
    EXPECT_EQ(Child<QComboBox>(&wizard, "cbxMask")->currentText(), QStringLiteral("%5 - %1 - %2"));
    ASSERT_EQ(wizard.Grid()->rowCount(), 3);
    // The second file is "02 - Band - Two". "%5" takes "02" into the "#" column and "%2" takes
    // "Two" into the title column.
    EXPECT_EQ(wizard.Grid()->item(1, 0)->text(), QStringLiteral("02"));  // "#"
    EXPECT_EQ(wizard.Grid()->item(1, 2)->text(), QStringLiteral("Two")); // "Title"
    // The mask has no album placeholder, so that cell holds no item at all.
    EXPECT_EQ(wizard.Grid()->item(1, 3), nullptr);                       // "Album": no value
    wizard.Grid()->item(0, 2)->setText(QStringLiteral("Uno"));           // a correction
    // An item with empty text counts as a value typed in, unlike a missing item.
    wizard.Grid()->setItem(2, 3, new QTableWidgetItem(QString()));       // an empty text typed in
    Screenshot(&wizard, "filename-wizard");
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);

    EXPECT_EQ(records_[0]->Title(), QStringLiteral("Uno"));
    EXPECT_EQ(records_[1]->TrackNo(), QStringLiteral("02"));
    // The missing cell leaves the album alone, while the empty item clears it.
    EXPECT_EQ(records_[1]->Album(), QStringLiteral("Same Album"));         // untouched empty cell
    EXPECT_EQ(records_[2]->Album(), QString());                            // typed empty text
    // Save & next is disabled because the wizard holds three records.
    EXPECT_FALSE(Child<QPushButton>(&wizard, "btnSaveNext")->isEnabled()); // three records
}

TEST_F(TagEditTest, WizardMasksAreKeptInTheirFile) {
    {
        TzvFilenameTagWizardForm wizard(nullptr, records_);
        wizard.SetMask(QStringLiteral("%1 - %2"));
        // Pressing Return in the mask editor stores the mask, and the wizard is destroyed when the
        // block ends.
        QTest::keyClick(Child<QComboBox>(&wizard, "cbxMask")->lineEdit(), Qt::Key_Return);
    }
    QFile file(TzvFilenameTagWizardForm::MasksFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds one mask per line, each ending in a newline.
    EXPECT_EQ(file.readAll(), "%1 - %2\n");
    file.close();
    {
        TzvFilenameTagWizardForm wizard(nullptr, records_);
        // A new wizard opens on the stored mask and previews all three rows.
        EXPECT_EQ(Child<QComboBox>(&wizard, "cbxMask")->currentText(), QStringLiteral("%1 - %2"));
        EXPECT_EQ(wizard.Grid()->rowCount(), 3);
        QTest::mouseClick(Child<QWidget>(&wizard, "btnDeleteMask"), Qt::LeftButton);
        // Deleting the only mask empties both the box and the file.
        EXPECT_EQ(Child<QComboBox>(&wizard, "cbxMask")->count(), 0);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray());
}

TEST(TagEditSave, TheBackgroundTagSaveWritesTheEditedFieldIntoTheFile) {
    TestHome home;
    CapturedBoxes boxes;
    {
        TzvPublicDataModule data;
        ASSERT_TRUE(WaitFor([&] { return data.ListsLoaded(); }));
        const QString path = home.Path() + QStringLiteral("/song.mp3");
        // The MP3 gets an ID3 tag with TIT2 and TPE1 frames holding "Song" and "Band", followed by
        // audio bytes.
        fixtures::WriteFile(path, fixtures::Tag(3, 0,
                                                fixtures::Frame23("TIT2", fixtures::Latin1Text("Song")) +
                                                    fixtures::Frame23("TPE1", fixtures::Latin1Text("Band")),
                                                100) +
                                      fixtures::Audio(8000));
        TzvTrackList& library = *data.ListByName(QStringLiteral("Database"));
        TzvTrack* track = library.AddNew();
        track->SetFileName(path);
        // The track's fields are filled from the file before editing.
        ReadTags(&library, *track);
        ASSERT_EQ(track->Title(), QStringLiteral("Song"));

        TzvTagEditForm form;
        form.LoadRecords({track});
        Child<QComboBox>(&form, "cbGenre")->setEditText(QStringLiteral("Jazz"));
        form.actSave->trigger();

        // Reads the file again on each call and joins genre, title and artist with "|", so the
        // check sees what is on disk.
        auto fileTags = [&] {
            TzvTags tags;
            tags.ReadFromFile(path, false);
            return tags.Genre() + u'|' + tags.Title() + u'|' + tags.Artist();
        };
        // The write happens in the background, so the test waits up to 20000 for the file to
        // change. Title and artist must survive the genre change.
        EXPECT_TRUE(WaitFor([&] { return fileTags() == QStringLiteral("Jazz|Song|Band"); }, 20000))
            << fileTags().toStdString();
        // Once the file is written, the tsTagNotSaved flag is cleared.
        EXPECT_TRUE(WaitFor([&] { return !track->State().Contains(tsTagNotSaved); }, 20000));
    }
    TzvSingletons::FreeAll(); // before the test's home goes
}

TEST(OrganizeForm, ShowsTheExampleAndStoresTheSettings) {
    TestHome home;
    CapturedBoxes boxes;
    TzvOrganizeForm form;
    form.show();
    form.SetDefaults();
    EXPECT_EQ(form.ExampleText(), QStringLiteral("Artist/Album/01 - Artist - Title"));
    // Folder paths read the way this system writes them.
    QStringList texts;
    // Gathers every combo item and label text to make sure no path shown uses backslashes.
    for (const QComboBox* box : form.findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    for (const QLabel* label : form.findChildren<QLabel*>())
        texts << label->text();
    const QStringList backslashed = texts.filter(QStringLiteral("\\"));
    EXPECT_TRUE(backslashed.isEmpty()) << backslashed.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Artist/Album (recom.)")));
    // With the first entry in both boxes, the example shrinks to "/01 - Title".
    Child<QComboBox>(&form, "cbxDirPart")->setCurrentIndex(0);
    Child<QComboBox>(&form, "cbxFilePart2")->setCurrentIndex(0);
    EXPECT_EQ(Child<QLabel>(&form, "lblExample")->text(), QStringLiteral("/01 - Title"));
    EXPECT_EQ(Child<QLabel>(&form, "lblProgress")->text(), QStringLiteral("The organizer is idle..."));
    // An empty root folder disables Organize.
    Child<QLineEdit>(&form, "edRootDir")->setText(QString());
    EXPECT_FALSE(Child<QPushButton>(&form, "btnOrganize")->isEnabled());

    Child<QComboBox>(&form, "cbxDirPart")->setCurrentIndex(5);
    Child<QLineEdit>(&form, "edRootDir")->setText(home.Path() + QStringLiteral("/Music"));
    // 500 is outside the allowed 1 to 120, so storing shows one message. The interval stays at 30
    // * 60000, while the other settings are still stored.
    Child<QLineEdit>(&form, "edInterval")->setText(QStringLiteral("500"));
    Screenshot(&form, "organizer");
    form.StoreSettings();
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("The organize interval should be between 1 and 120.")});
    const TzvDBMaintainer& m = TzvDBMaintainer::Instance();
    EXPECT_EQ(m.OrganizeInterval(), 30 * 60000);
    EXPECT_EQ(m.OrganizeDirPart, TzvDBMaintainer::odpArtistSubAlbum);
    EXPECT_EQ(m.OrganizeFilePart2, TzvDBMaintainer::ofpNone);
    EXPECT_EQ(m.OrganizeRootDir, home.Path() + QStringLiteral("/Music"));
    TzvSingletons::FreeAll(); // before the test's home goes
}

// Writes six tagged MP3s, two in each of d0, d1 and d2, plus a tiny.mp3 that holds only text. The
// scans are expected to add six files, so the tiny file is not among them.
class AddFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i) {
            // For example, i = 4 gives "/music/d1/song4.mp3".
            const QString path = home_.Path() + QStringLiteral("/music/d%1/song%2.mp3").arg(i % 3).arg(i);
            QDir().mkpath(QFileInfo(path).path());
            QByteArray bytes =
                fixtures::Tag(3, 0, fixtures::Frame23("TIT2", fixtures::Latin1Text("Song")), 50);
            bytes += fixtures::Audio(20000);
            fixtures::WriteFile(path, bytes);
        }
        fixtures::WriteFile(home_.Path() + QStringLiteral("/music/tiny.mp3"), "too small");
    }
    void TearDown() override { TzvSingletons::FreeAll(); }
    TestHome home_;
    CapturedBoxes boxes_;
};

TEST_F(AddFolderTest, ScansTheTreeWithTheProgressDialog) {
    TzvPublicDataModule data;
    TzvTrackList* library = data.ListByName(QStringLiteral("Database"));
    QString lastFound;
    QTimer watch;
    // A zero-interval timer fires whenever the event loop is idle, including while the scan's
    // dialog runs, and records the last found text.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TzvSearchProgressForm*>(w); dialog && dialog->isVisible()) {
                lastFound = dialog->FoundText();
                Screenshot(dialog, "search-progress");
            }
    });
    watch.start(0);
    // The call returns the number of files added, which matches the library's count.
    EXPECT_EQ(SearchFolderWithProgress(nullptr, home_.Path() + QStringLiteral("/music")), 6);
    EXPECT_EQ(library->Count(), 6);
    EXPECT_TRUE(lastFound.endsWith(QStringLiteral(" seconds"))) << lastFound.toStdString();
    EXPECT_FALSE(TzvFileLookout::Instance().LastScanCancelled());
}

TEST_F(AddFolderTest, CancelStopsTheScanAndKeepsWhatWasFound) {
    TzvPublicDataModule data;
    TzvTrackList* library = data.ListByName(QStringLiteral("Database"));
    QTimer cancel;
    // Clicks Cancel as soon as the progress dialog is visible.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TzvSearchProgressForm*>(w); dialog && dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnCancel")),
                                  Qt::LeftButton);
    });
    cancel.start(0);
    const int added = SearchFolderWithProgress(nullptr, home_.Path() + QStringLiteral("/music"));
    // Fewer than six files are added, yet whatever was found stays in the library.
    EXPECT_LT(added, 6);
    EXPECT_EQ(library->Count(), added);
    EXPECT_TRUE(TzvFileLookout::Instance().LastScanCancelled());
}

} // namespace
