/*
 * Tests the title-casing word rules, the masks they use, the word-list files, the tag settings and
 * the genre list. The four word lists are global and are set through free functions. WordRulesTest
 * therefore empties them around every test, so one test's rules never reach another. Word-list
 * files are read from and written to the directory given by the fixture's TestHome. The settings
 * test frees one settings object before making the next, which is the point at which the first one
 * saves.
 */
#include "TestSupport.h"
#include "core/CodePage_zv.h"
#include "tags/Genres_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class WordRulesTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Empties all four lists. SetUp and TearDown both call it, so each test starts with no rules
    // and leaves none behind.
    static void Reset() {
        SetLowerCaseWords({});
        SetUpperCaseWords({});
        SetReplaceWords({});
        SetMaskedWords({});
    }
    // An ASSERT in a void helper returns only from this helper, not from the test. A failed open
    // just skips the write, and the later loads then show the gap.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TestHome home_;
};

TEST_F(WordRulesTest, RulesTable) {
    // "THE" is lowercased in the middle of a phrase yet capitalised at the start: "THE WIZARD OF
    // OZ" gives "The Wizard of Oz".
    SetLowerCaseWords({QStringLiteral("of"), QStringLiteral("THE"), QStringLiteral("feat.")});
    SetUpperCaseWords({QStringLiteral("dj"), QStringLiteral("AC/DC")});
    // "feat" has two replacements, and "hey jude feat john" shows that the first pair, "feat.",
    // wins. "Mixed;never" never fires, because the find text is compared exactly and the word
    // being looked up is "mixed".
    SetReplaceWords({QStringLiteral("feat;feat."), QStringLiteral("ft;feat."), QStringLiteral("feat;other"),
                     QStringLiteral("Mixed;never")});
    // Each entry is "mask;replacement". "^" matches one character and "*" matches the rest, so
    // "^'*" catches "o'brien".
    SetMaskedWords({QStringLiteral("^'*;A'Aa*"), QStringLiteral("mc*;McAa*")});
    const struct {
        const char* in;
        const char* out;
        bool masks;
    } cases[] = {
        {"the BEATLES", "The Beatles", true},
        {"THE WIZARD OF OZ", "The Wizard of Oz", true},
        {"(the remix)", "(The Remix)", true},
        {"[the remix]", "[The Remix]", true},
        {"dj shadow", "DJ Shadow", true},
        {"ac/dc live", "AC/DC Live", true},
        {"hey jude feat john", "Hey Jude feat. John", true},
        {"feat john", "Feat. John", true}, // at the start the replacement is capitalised
        {"hey ft john", "Hey feat. John", true},
        {"mixed up", "Mixed Up", true}, // find texts compare exactly (with the lower-case word)
        {"a  -  b", "A - B", true},
        {"rock & the roll", "Rock & The Roll", true}, // after "&" a new phrase starts
        {"one, of two", "One, of Two", true},
        {"  ", "", true},
        {"", "", true},
        {"o'brien and mcdonald", "O'Brien And McDonald", true},
        {"o'brien and mcdonald", "O'brien And Mcdonald", false}, // masks off: plain capitals
        {"[ All artists ]", "[ All artists ]", true},
        {"[ All albums ]", "[ All albums ]", true},
        {"élan ÉCOLE", "Élan École", true},
    };
    // The second argument turns masks on or off. The "o'brien" pair of cases shows the same input
    // with and without them.
    for (const auto& c : cases)
        EXPECT_EQ(ApplyWordRules(QString::fromUtf8(c.in), c.masks), QString::fromUtf8(c.out)) << c.in;
}

// Matching covers the whole word. "^" takes exactly one character, "*" takes any run including an
// empty one, and every other character must appear literally. For example, "a*c" fails on "abcx"
// because the trailing x is left over, and "" matches only "".
TEST_F(WordRulesTest, MasksTable) {
    const struct {
        const char* mask;
        const char* word;
        bool matches;
    } cases[] = {
        {"^'*", "o'brien", true},  {"^'*", "o'", true},  {"^'*", "ob", false}, {"^'*", "o", false},
        {"mc*", "mcdonald", true}, {"mc*", "mc", true},  {"mc*", "m", false},  {"a*c", "abbbc", true},
        {"a*c", "abcx", false},    {"a*c", "ab", false}, {"^^", "ab", true},   {"^^", "abc", false},
        {"ab", "a", false},        {"", "", true},       {"", "a", false},     {"*", "anything", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskMatches(QString::fromLatin1(c.mask), QString::fromLatin1(c.word)), c.matches)
            << c.mask << " " << c.word;

    const struct {
        const char* replace;
        const char* word;
        const char* out;
    } applied[] = {
        {"A'Aa*", "o'brien", "O'Brien"}, {"McAa*", "mcdonald", "McDonald"}, {"AAA", "abcde", "ABCDE"},
        {"aA", "abcd", "aBCD"},          {"A*xA", "abxcd", "ABxCD"},        {"", "abc", "abc"},
    };
    // The replacement sets the case letter by letter ("A" upper, "a" lower) and copies literal
    // characters. Letters past the mask's end follow its last letter: "aA" on "abcd" gives "aBCD".
    for (const auto& c : applied)
        EXPECT_EQ(ApplyMask({QString(), QString::fromLatin1(c.replace)}, QString::fromLatin1(c.word)),
                  QString::fromLatin1(c.out))
            << c.replace << " " << c.word;

    // "d'arcy" matches both "^'*" masks, at indices 1 and 2. FindMask returns 1, the first in list
    // order, and returns -1 when nothing matches.
    SetMaskedWords({QStringLiteral("x*;X*"), QStringLiteral("^'*;A'Aa*"), QStringLiteral("^'*;a'a*")});
    EXPECT_EQ(FindMask(QStringLiteral("d'arcy")), 1); // the first match in list order
    EXPECT_EQ(FindMask(QStringLiteral("plain")), -1);
}

// When ApplyWordRules gets no flag, it takes the masks switch from the shared TzvTagSettings
// instance.
TEST_F(WordRulesTest, MasksFollowTheTagSetting) {
    SetMaskedWords({QStringLiteral("^'*;A'Aa*")});
    TzvTagSettings::Instance().SetUseMasks(false);
    EXPECT_EQ(ApplyWordRules(QStringLiteral("o'brien")), QStringLiteral("O'brien"));
    TzvTagSettings::Instance().SetUseMasks(true);
    EXPECT_EQ(ApplyWordRules(QStringLiteral("o'brien")), QStringLiteral("O'Brien"));
}

TEST_F(WordRulesTest, ListFilesLoadAndSave) {
    const QString dir = home_.Path() + u'/';
    // The loader drops the UTF-8 byte-order mark, the carriage returns and the blank line, which
    // leaves exactly "of" and "the".
    WriteFile(dir + QStringLiteral("LowerCaseWords.txt"), "\xEF\xBB\xBFof\r\nthe\r\n\r\n");
    WriteFile(dir + QStringLiteral("UpperCaseWords.txt"), "dj\n");
    // Written by the earlier platform: Windows-1252, not UTF-8.
    WriteFile(dir + QStringLiteral("ReplaceWords.txt"), "caf\xE9;Caf\xE9\nfeat;feat.");
    LoadWordLists(dir);
    EXPECT_EQ(LowerCaseWords(), (QStringList{QStringLiteral("of"), QStringLiteral("the")}));
    EXPECT_EQ(UpperCaseWords(), QStringList{QStringLiteral("dj")});
    EXPECT_EQ(ReplacePairs().front(), (TzvWordPair{QStringLiteral("café"), QStringLiteral("Café")}));
    EXPECT_EQ(ReplacePairs().back(), (TzvWordPair{QStringLiteral("feat"), QStringLiteral("feat.")}));
    // MaskedWords.txt is never written, so the list keeps the empty state that Reset gave it.
    EXPECT_TRUE(MaskedWords().isEmpty()); // no file: left as it was

    SetUpperCaseWords({});
    SetMaskedWords({QStringLiteral("^'*;A'Aa*")});
    // The timestamp is read before saving, so an unchanged time proves the empty list's file was
    // not rewritten.
    const QDateTime upperTime = QFileInfo(dir + QStringLiteral("UpperCaseWords.txt")).lastModified();
    SaveWordLists(dir);
    QFile replace(dir + QStringLiteral("ReplaceWords.txt"));
    ASSERT_TRUE(replace.open(QIODevice::ReadOnly));
    // The file read in Windows-1252 is saved back as UTF-8, with a newline after every line,
    // including the last one, which had none when loaded.
    EXPECT_EQ(replace.readAll(), QByteArray("café;Café\nfeat;feat.\n"));
    QFile masks(dir + QStringLiteral("MaskedWords.txt"));
    ASSERT_TRUE(masks.open(QIODevice::ReadOnly));
    EXPECT_EQ(masks.readAll(), QByteArray("^'*;A'Aa*\n"));
    // An empty list leaves its file untouched.
    QFile upper(dir + QStringLiteral("UpperCaseWords.txt"));
    ASSERT_TRUE(upper.open(QIODevice::ReadOnly));
    EXPECT_EQ(upper.readAll(), QByteArray("dj\n"));
    EXPECT_EQ(QFileInfo(upper).lastModified(), upperTime);
}

// Values change on one object and are checked on a fresh one. The braces free the first object,
// which saves it, and SetDefaults then restores every default that was checked.
TEST(TagSettings, DefaultsAndPersistence) {
    TestHome home;
    {
        auto settings = MakeZevoObject<TzvTagSettings>();
        EXPECT_EQ(settings->Section(), QStringLiteral("Tags"));
        EXPECT_TRUE(settings->UseWordRules());
        EXPECT_TRUE(settings->UseMasks());
        EXPECT_FALSE(settings->UseCRC32());
        EXPECT_TRUE(settings->Cleanup());
        EXPECT_TRUE(settings->AutoFix());
        EXPECT_TRUE(settings->Optimize());
        EXPECT_FALSE(settings->KeepV1());
        EXPECT_TRUE(settings->SyncV1());
        settings->SetUseMasks(false);
        settings->SetKeepV1(true);
    } // saved when freed
    auto again = MakeZevoObject<TzvTagSettings>();
    EXPECT_FALSE(again->UseMasks());
    EXPECT_TRUE(again->KeepV1());
    again->SetDefaults();
    EXPECT_TRUE(again->UseMasks());
    EXPECT_FALSE(again->KeepV1());
}

// There are 148 names, with the standard list's spellings kept ("Psychadelic", "Progessive Rock",
// "Trash Metal"). The index lookup ignores case, so "rock" finds 17.
TEST(Genres, TheStandardListWithItsSpellings) {
    const QStringList& genres = ID3Genres();
    ASSERT_EQ(genres.size(), 148);
    EXPECT_EQ(genres[0], QStringLiteral("Blues"));
    EXPECT_EQ(genres[1], QStringLiteral("Classic Rock"));
    EXPECT_EQ(genres[67], QStringLiteral("Psychadelic"));
    EXPECT_EQ(genres[92], QStringLiteral("Progessive Rock"));
    EXPECT_EQ(genres[144], QStringLiteral("Trash Metal"));
    EXPECT_EQ(genres[145], QStringLiteral("Anime"));
    EXPECT_EQ(genres[146], QStringLiteral("JPop"));
    EXPECT_EQ(genres[147], QStringLiteral("Synthpop"));
    EXPECT_EQ(ID3GenreIndex(QStringLiteral("rock")), 17);
    EXPECT_EQ(ID3GenreIndex(QStringLiteral("Nope")), -1);
}

} // namespace
