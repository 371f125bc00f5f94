// The texts of internet radio: ASX and PLS playlists and the titles in stream metadata.

#include "engine/RadioPlaylist_zv.h"

#include <gtest/gtest.h>

// The value may be single-quoted, with a doubled quote standing for one quote and a semicolon
// inside quotes kept. An undoubled inner quote is kept too. The key is matched in any case and in
// any pair position. An unquoted value ends at the semicolon. "CAPTION : text" is also read, and
// anything without a title gives an empty string.
TEST(RadioPlaylistTest, StreamTitleOfMetadata) {
    struct Case {
        const char* metadata;
        const char* title;
    };
    const Case cases[] = {
        {"StreamTitle='Artist - Song';StreamUrl='';", "Artist - Song"},
        {"StreamTitle='It''s Here';", "It's Here"},
        {"StreamTitle='Rock & Roll; Live';StreamUrl='http://x';", "Rock & Roll; Live"},
        {"StreamTitle='Don't Stop';", "Don't Stop"}, // an inner quote the server did not double
        {"streamtitle='lower case name'", "lower case name"},
        {"StreamUrl='http://x'; StreamTitle='Second pair';", "Second pair"},
        {"StreamTitle=Unquoted;", "Unquoted"},
        {"StreamTitle='';", ""},
        {"StreamUrl='http://x';", ""},
        {"garbage without pairs", ""},
        {"CAPTION : News at ten", "News at ten"},
    };
    // The metadata is printed with a failure so the failing case can be seen.
    for (const Case& c : cases)
        EXPECT_EQ(StreamTitleOf(QString::fromUtf8(c.metadata)), QString::fromUtf8(c.title)) << c.metadata;
}

// Only entries with a whole network scheme are kept, in any letter case: http, https, mms, mmsh
// and mmst. Local paths, file and ftp URLs, and look-alikes such as httpdocs/ or http:/ are
// dropped. NumberOfEntries caps the count, a huge count does no harm, entries follow their
// numbers, and the first of duplicate keys wins.
TEST(RadioPlaylistTest, PlsEntriesAreTheAcceptedFilesInOrder) {
    struct Case {
        const char* name;
        const char* text;
        QStringList entries;
        // nullopt and an empty title are different results. The title is absent when no entry is
        // accepted or the [playlist] section is missing, and present but possibly empty otherwise.
        std::optional<QString> title;
    };
    const Case cases[] = {
        {"http, local path and mms",
         "[playlist]\r\nNumberOfEntries=3\r\nFile1=http://a.example/stream\r\nTitle1=Station One\r\n"
         "File2=/home/user/music/song.mp3\r\nFile3=MMS://b.example/live\r\nVersion=2\r\n",
         {"http://a.example/stream", "MMS://b.example/live"},
         QStringLiteral("Station One")},
        {"keys and section in any case, the count limits the files",
         "[PlayList]\nnumberofentries=1\nFILE1=http://one\nfile2=http://two\n",
         {"http://one"},
         QString()},
        {"files numbered out of order, the first of equal keys",
         "[playlist]\nNumberOfEntries=2\nFile2=http://two\nFile1=http://one\nFile1=http://dup\n",
         {"http://one", "http://two"},
         QString()},
        {"an absurd count",
         "[playlist]\nNumberOfEntries=2147483647000\nFile1=http://one\n",
         {"http://one"},
         QString()},
        {"another section", "[other]\nNumberOfEntries=1\nFile1=http://one\n", {}, std::nullopt},
        {"nothing accepted, no title",
         "[playlist]\nNumberOfEntries=1\nFile1=ftp://x\nTitle1=T\n",
         {},
         std::nullopt},
        {"only whole network schemes, never a local path",
         "[playlist]\nNumberOfEntries=8\nFile1=httpdocs/song.mp3\nFile2=mms.wma\nFile3=http:/etc/passwd\n"
         "File4=file:///etc/passwd\nFile5=HTTPS://s.example/a\nFile6=mmsh://h.example/b\n"
         "File7=mmst://t.example/c\nFile8=/dev/zero\n",
         {"HTTPS://s.example/a", "mmsh://h.example/b", "mmst://t.example/c"},
         QString()},
    };
    for (const Case& c : cases) {
        // ReadPls takes the whole text, and both CRLF and LF line ends are accepted.
        const TzvRadioPlaylist playlist = ReadPls(QString::fromUtf8(c.text));
        EXPECT_EQ(playlist.Entries, c.entries) << c.name;
        EXPECT_EQ(playlist.Title, c.title) << c.name;
    }
}

TEST(RadioPlaylistTest, AsxReferencesTitleAndRedirection) {
    // Upper- and lower-case tags and attributes, spaces around "=" and inside the quoted value,
    // and a local ref between two network ones.
    const QString asx = QStringLiteral(
        "<ASX version=\"3.0\">\n<Title> The Station </title>\n<Entry><REF HREF = \" mms://a.example/live \" "
        "/>\n"
        "<ref href=\"/local/file.wma\"/><ref href=\"http://b.example/stream\"/></Entry>\n</ASX>");
    const TzvRadioPlaylist playlist = ReadAsxRefs(asx);
    // The local ref is dropped and the others are trimmed, in document order.
    EXPECT_EQ(playlist.Entries, (QStringList{"mms://a.example/live", "http://b.example/stream"}));
    EXPECT_EQ(playlist.Title, QStringLiteral("The Station"));

    const QString redirect =
        QStringLiteral("<asx><title>Not used</title><entryref href=\"http://c/next.asx\"/></asx>");
    // A document with only an entryref gives no entries and no title, even though it has a title
    // tag.
    const TzvRadioPlaylist none = ReadAsxRefs(redirect);
    EXPECT_TRUE(none.Entries.isEmpty());
    EXPECT_FALSE(none.Title.has_value());
    EXPECT_EQ(AsxEntryRef(redirect), QStringLiteral("http://c/next.asx"));
    // Only a quoted href counts as a redirection; a document with refs but no entryref gives an
    // empty string.
    EXPECT_EQ(AsxEntryRef(QStringLiteral("<asx><entryref href=unquoted/></asx>")), QString());
    EXPECT_EQ(AsxEntryRef(asx), QString());
}
