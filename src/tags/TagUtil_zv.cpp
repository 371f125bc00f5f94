/*
 * Keeps the four word lists in one process-wide structure behind a reader/writer lock, together
 * with look-up data that Rebuild derives from a list each time Set replaces it under the write
 * lock. Readers copy lists or pairs under a shared lock. ApplyWordRules holds the shared lock for
 * the whole text. It sends each lower-cased, bracket-stripped word through RuleWord, which tries
 * replacements, then the lower and upper sets, then masks, and otherwise capitalises the word.
 */
#include "tags/TagUtil_zv.h"

#include "core/CodePage_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/Util_zv.h"
#include "tags/TagSettings_zv.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <array>
#include <mutex>
#include <shared_mutex>

namespace {

enum ListId { kLower, kUpper, kReplace, kMasked, kListCount };

const std::array<const char*, kListCount> kFileNames = {"LowerCaseWords.txt", "UpperCaseWords.txt",
                                                        "ReplaceWords.txt", "MaskedWords.txt"};

struct WordLists {
    std::shared_mutex mutex;
    std::array<QStringList, kListCount> lists;
    // Look-up data derived from the lists.
    QSet<QString> lower;                 // lower-case forms
    // Also stored lower-cased, because ApplyWordRules lower-cases each word before RuleWord looks
    // it up; a hit then upper-cases the whole word.
    QSet<QString> upper;                 // lower-case forms
    std::vector<TzvWordPair> replace;    // in list order
    QHash<QString, qsizetype> firstFind; // find text -> first pair with it
    std::vector<TzvWordPair> masks;      // in list order
};

// A function-local static, so the structure is built on first use whichever caller comes first;
// C++ makes that construction thread-safe.
WordLists& Lists() {
    static WordLists lists;
    return lists;
}

// Rebuilds the look-up data of one list. The caller holds the write lock.
void Rebuild(WordLists& w, ListId id) {
    const QStringList& list = w.lists[id];
    switch (id) {
    case kLower:
    case kUpper: {
        QSet<QString>& set = id == kLower ? w.lower : w.upper;
        set.clear();
        for (const QString& word : list)
            set.insert(word.toLower());
        break;
    }
    case kReplace:
        w.replace.clear();
        w.firstFind.clear();
        for (const QString& entry : list) {
            w.replace.push_back(SplitWordPair(entry));
            // The first pair of a find text wins.
            if (!w.firstFind.contains(w.replace.back().Find))
                w.firstFind.insert(w.replace.back().Find, qsizetype(w.replace.size() - 1));
        }
        break;
    case kMasked:
        w.masks.clear();
        for (const QString& entry : list)
            w.masks.push_back(SplitWordPair(entry));
        break;
    default:
        break;
    }
}

QStringList Get(ListId id) {
    auto& w = Lists();
    std::shared_lock lock(w.mutex);
    return w.lists[id];
}

void Set(ListId id, const QStringList& entries) {
    auto& w = Lists();
    std::unique_lock lock(w.mutex);
    w.lists[id] = entries;
    Rebuild(w, id);
}

QString FolderOrData(const QString& folder) {
    if (folder.isEmpty()) return DataFolder();
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QStringList ReadLines(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    // Drops a UTF-8 byte-order mark so the first entry does not begin with it.
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    QStringList lines;
    for (QString line : FromUtf8OrCodePage(view).split(u'\n')) {
        // Handles CRLF files: the trailing carriage return goes before the empty check, so a blank
        // CRLF line is skipped as well.
        if (line.endsWith(u'\r')) line.chop(1);
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

// Applies the rules to one word (without its brackets). The caller holds the read lock.
QString RuleWord(const WordLists& w, const QString& word, bool capNext, bool useMasks) {
    // Replacements win over every other rule: the replacement text is used as written and gets a
    // capital first letter only when capNext is set.
    if (auto it = w.firstFind.constFind(word); it != w.firstFind.cend()) {
        const QString& replacement = w.replace[std::size_t(it.value())].Replace;
        return capNext ? Capitalize(replacement) : replacement;
    }
    // If "of" is a lower-case word, it stays "of" in mid-text but becomes "Of" as the first word.
    if (w.lower.contains(word)) return capNext ? Capitalize(word) : word;
    if (w.upper.contains(word)) return word.toUpper();
    if (useMasks) {
        for (const TzvWordPair& pair : w.masks)
            if (MaskMatches(pair.Find, word)) {
                const QString masked = ApplyMask(pair, word);
                return capNext ? Capitalize(masked) : masked;
            }
    }
    return Capitalize(word);
}

} // namespace

TzvWordPair SplitWordPair(const QString& entry) {
    const QStringList fields = entry.split(u';');
    // value returns an empty string for a missing index, so "abc" gives {"abc", ""}; any fields
    // after the second are ignored.
    return {fields.value(0), fields.value(1)};
}

QStringList LowerCaseWords() {
    return Get(kLower);
}
void SetLowerCaseWords(const QStringList& words) {
    Set(kLower, words);
}
QStringList UpperCaseWords() {
    return Get(kUpper);
}
void SetUpperCaseWords(const QStringList& words) {
    Set(kUpper, words);
}
QStringList ReplaceWords() {
    return Get(kReplace);
}
void SetReplaceWords(const QStringList& entries) {
    Set(kReplace, entries);
}
QStringList MaskedWords() {
    return Get(kMasked);
}
void SetMaskedWords(const QStringList& entries) {
    Set(kMasked, entries);
}

std::vector<TzvWordPair> ReplacePairs() {
    auto& w = Lists();
    std::shared_lock lock(w.mutex);
    return w.replace;
}

std::vector<TzvWordPair> MaskPairs() {
    auto& w = Lists();
    std::shared_lock lock(w.mutex);
    return w.masks;
}

QStringList WordListFileNames() {
    QStringList names;
    for (const char* name : kFileNames)
        names << QString::fromLatin1(name);
    return names;
}

void LoadWordLists(const QString& folder) {
    const QString dir = FolderOrData(folder);
    for (int id = 0; id < kListCount; ++id) {
        QFile file(dir + QLatin1String(kFileNames[id]));
        if (!file.exists()) continue;
        if (!file.open(QIODevice::ReadOnly)) {
            WriteLog(QStringLiteral("Error! Cannot read the word list %1: %2")
                         .arg(file.fileName(), file.errorString()));
            continue;
        }
        Set(ListId(id), ReadLines(file.readAll()));
    }
}

void SaveWordLists(const QString& folder) {
    const QString dir = FolderOrData(folder);
    QString firstError;
    for (int id = 0; id < kListCount; ++id) {
        const QStringList entries = Get(ListId(id));
        if (entries.isEmpty()) continue;
        const QString path = dir + QLatin1String(kFileNames[id]);
        QString reason;
        // Each file ends with a newline; ReadLines drops the empty last line this leaves when the
        // file is loaded.
        if (!SaveFileAtomically(path, (entries.join(u'\n') + u'\n').toUtf8(), &reason) && firstError.isEmpty())
            firstError = QStringLiteral("Cannot write the word list %1: %2").arg(path, reason);
    }
    if (!firstError.isEmpty()) throw EInOutError(firstError);
}

QString Capitalize(const QString& word) {
    // Only the first character changes, so "mcDonald" becomes "McDonald"; an empty word or one
    // that already starts upper-case is returned as it is.
    if (word.isEmpty() || word[0].isUpper()) return word;
    QString result = word;
    result[0] = result[0].toUpper();
    return result;
}

QString ApplyWordRules(const QString& text) {
    const TzvTagSettings* settings = TzvTagSettings::Current();
    return ApplyWordRules(text, settings ? settings->UseMasks() : true);
}

QString ApplyWordRules(const QString& text, bool useMasks) {
    if (text == QLatin1String("[ All artists ]") || text == QLatin1String("[ All albums ]")) return text;
    const QString lower = text.toLower();
    auto& w = Lists();
    std::shared_lock lock(w.mutex);
    QString result;
    result.reserve(text.size() + 1);
    bool capNext = true;
    // SkipEmptyParts is what collapses runs of blanks. Each word is followed by one blank, and
    // trimmed() removes the last one.
    for (QStringView piece : QStringView(lower).split(u' ', Qt::SkipEmptyParts)) {
        QChar open, close;
        if (piece.startsWith(u'(') || piece.startsWith(u'[')) {
            open = piece.front();
            piece = piece.sliced(1);
        }
        if (piece.endsWith(u')') || piece.endsWith(u']') || piece.endsWith(u',')) {
            close = piece.back();
            piece.chop(1);
        }
        // An opening bracket starts a new phrase, so if "a" is a lower-case word, "song [a mix]"
        // gives "Song [A Mix]".
        capNext = capNext || !open.isNull();
        QString word = RuleWord(w, piece.toString(), capNext, useMasks);
        if (!open.isNull()) word.prepend(open);
        if (!close.isNull()) word.append(close);
        result += word;
        result += u' ';
        // Only a bare "-" or "&" makes the next word start a phrase. With "the" as a lower-case
        // word, "rock & the roll" gives "Rock & The Roll".
        capNext = word == QLatin1String("-") || word == QLatin1String("&");
    }
    return result.trimmed();
}

int FindMask(const QString& word) {
    auto& w = Lists();
    std::shared_lock lock(w.mutex);
    for (std::size_t i = 0; i < w.masks.size(); ++i)
        if (MaskMatches(w.masks[i].Find, word)) return int(i);
    return -1;
}

// Walks word with i and mask with j: "^" takes any one character, a "*" swallows characters until
// the one after it in the mask appears, and a final "*" accepts the rest. For example, mask "o'^*"
// on "o'brien": o and ' match, ^ takes b, and the last * accepts "rien".
bool MaskMatches(QStringView mask, QStringView word) {
    qsizetype j = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (j >= mask.size()) return false;
        if (mask[j] == u'*') {
            if (j == mask.size() - 1) return true;
            if (word[i] != mask[j + 1]) continue; // swallowed by the "*"
            ++j;                                  // the "*" ends here; compare below
        }
        if (mask[j] != u'^' && mask[j] != word[i]) return false;
        ++j;
    }
    // A word shorter than the mask can get through the loop, and this length check rejects it.
    // Mask "mc^" against "mc" needs 3 characters and fails; a trailing "*" is not counted.
    const qsizetype needed = mask.endsWith(u'*') ? mask.size() - 1 : mask.size();
    return word.size() >= needed;
}

// Steps through the replace mask beside the word. upper keeps the case choice of the last non-"*"
// mask character, and that choice also holds after the mask runs out. For example, mask "A'Aa*" on
// "o'brien" gives O, ', B, then r, and the "*" keeps lower case for "ien", which makes "O'Brien".
QString ApplyMask(const TzvWordPair& pair, const QString& word) {
    const QString& mask = pair.Replace;
    QString result;
    result.reserve(word.size());
    qsizetype i = 0;
    bool upper = false;
    for (QChar c : word) {
        if (i < mask.size()) {
            if (mask[i] == u'*' && i < mask.size() - 1 && mask[i + 1] == c) ++i; // the "*" ends
            if (i < mask.size() && mask[i] != u'*') {
                upper = mask[i] >= u'A' && mask[i] <= u'Z';
                ++i;
            }
        }
        result += upper ? c.toUpper() : c;
    }
    return result;
}
