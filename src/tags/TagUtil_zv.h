#pragma once
// The word rules that tidy tag texts (artist, title, album, album artist): every word is
// lower-cased and capitalised, except words the user keeps in lower or upper case, words the
// user replaces, and words that match an advanced mask describing their case pattern (O'Brien).
//
// The four word lists live in the data folder: "LowerCaseWords.txt", "UpperCaseWords.txt",
// "ReplaceWords.txt" (find;replace) and "MaskedWords.txt" (find mask;replace mask), one entry a
// line, UTF-8 (a file that is not valid UTF-8 is read as Windows-1252, as the earlier platform
// wrote it).
//
// Thread-safe: the lists are guarded by a reader/writer lock; ApplyWordRules may run on any
// thread while the dialog replaces the lists on the main thread.

#include <QString>
#include <QStringList>
#include <vector>

/// One entry of the replacement or mask list: the first and second ";"-separated fields.
struct TzvWordPair {
    QString Find;
    QString Replace;
    bool operator==(const TzvWordPair&) const = default;
};

/// Splits a list entry at ";": the first field and the second ("" when there is none).
TzvWordPair SplitWordPair(const QString& entry);

// ---- The lists. Each setter also rebuilds the look-up data (the pair arrays) at once.
QStringList LowerCaseWords();
void SetLowerCaseWords(const QStringList& words);
QStringList UpperCaseWords();
void SetUpperCaseWords(const QStringList& words);
/// Entries "find;replace", in list order.
QStringList ReplaceWords();
void SetReplaceWords(const QStringList& entries);
/// Entries "find mask;replace mask", in their (significant) order.
QStringList MaskedWords();
void SetMaskedWords(const QStringList& entries);
/// The pairs built from ReplaceWords / MaskedWords, in list order.
std::vector<TzvWordPair> ReplacePairs();
std::vector<TzvWordPair> MaskPairs();

/// Loads each of the four files that exists in folder (default: the data folder) into its
/// list; lists whose file is missing are left as they are. Empty lines are skipped.
void LoadWordLists(const QString& folder = {});
/// Writes each list that holds at least one entry to its file in folder (default: the data
/// folder), replacing the file atomically; an empty list leaves its file untouched. Every list
/// is tried; throws EInOutError naming the first file that could not be written.
void SaveWordLists(const QString& folder = {});

/// The file names of the four lists, in the order lower, upper, replace, masked.
QStringList WordListFileNames();

/// Formats text by the word rules (see the file comment). "[ All artists ]" and
/// "[ All albums ]" pass unchanged; runs of blanks collapse to one; the result is trimmed.
/// Masks are used when the tag setting UseMasks is on.
QString ApplyWordRules(const QString& text);
/// The same with an explicit mask switch.
QString ApplyWordRules(const QString& text, bool useMasks);

/// The index of the first mask pair whose find mask matches word (already in lower case),
/// or -1. "^" matches any one character, "*" any run of characters.
int FindMask(const QString& word);
/// True when mask matches word (the matching walk of FindMask).
bool MaskMatches(QStringView mask, QStringView word);
/// Builds the word's new form from the pair's replace mask: a mask letter A-Z makes the word's
/// character upper case, any other mask character leaves it as it is; inside a "*" the last
/// choice holds until the character after the "*" is met.
QString ApplyMask(const TzvWordPair& pair, const QString& word);
/// The first character in upper case, the rest unchanged.
QString Capitalize(const QString& word);
