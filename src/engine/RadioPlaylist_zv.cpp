/*
 * Parses the texts that internet radio delivers by plain substring search, using no XML or INI
 * parser. It extracts ASX ref and entryref addresses, PLS File entries and the StreamTitle pair of
 * stream metadata. Every address returned passes IsRadioEntry. The functions work on the given
 * text alone and share no state.
 */
#include "engine/RadioPlaylist_zv.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace {

/// The text between the next two double quotes at or after from, trimmed; none without both.
std::optional<QString> QuotedAfter(const QString& text, qsizetype from) {
    // The search starts at from, so other markup may lie between the marker and the quotes: for
    // `<ref href = "x">` the result is x.
    const qsizetype open = text.indexOf(u'"', from);
    if (open < 0) return std::nullopt;
    const qsizetype close = text.indexOf(u'"', open + 1);
    if (close < 0) return std::nullopt;
    // An empty pair of quotes gives an empty string, not none.
    return text.mid(open + 1, close - open - 1).trimmed();
}

} // namespace

bool IsRadioEntry(const QString& entry) {
    // A whole scheme and its "://": "http.mp3" or "mms/x" would be local paths.
    static const char* const kSchemes[] = {"http://", "https://", "mms://", "mmsh://", "mmst://"};
    for (const char* scheme : kSchemes)
        if (entry.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return true;
    return false;
}

TzvRadioPlaylist ReadAsxRefs(const QString& text) {
    static const QString kRef = QStringLiteral("<ref href");
    TzvRadioPlaylist playlist;
    for (qsizetype at = text.indexOf(kRef, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(kRef, at + kRef.size(), Qt::CaseInsensitive)) {
        const std::optional<QString> value = QuotedAfter(text, at + kRef.size());
        // Values that are not network addresses are dropped without notice.
        if (value && IsRadioEntry(*value)) playlist.Entries << *value;
    }
    if (playlist.Entries.isEmpty()) return playlist;
    const qsizetype title = text.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
    if (title >= 0) {
        // The title starts after the '>' of the tag; for example, "<Title> Jazz FM </title>" gives
        // "Jazz FM".
        const qsizetype start = text.indexOf(u'>', title) + 1;
        // With no closing "</" the title runs to the end of the text.
        const qsizetype end = text.indexOf(QLatin1String("</"), start);
        playlist.Title = (end < 0 ? text.mid(start) : text.mid(start, end - start)).trimmed();
    }
    return playlist;
}

QString AsxEntryRef(const QString& text) {
    static const QString kEntryRef = QStringLiteral("<entryref href");
    // Only the first entryref counts; any later ones are never followed.
    const qsizetype at = text.indexOf(kEntryRef, 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    return QuotedAfter(text, at + kEntryRef.size()).value_or(QString());
}

TzvRadioPlaylist ReadPls(const QString& text) {
    // The keys of section "playlist", lower-cased, first occurrence kept.
    QHash<QString, QString> keys;
    bool inPlaylist = false;
    // Splitting on \n and then trimming also handles CRLF line ends.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // Every section header resets the flag, so keys count only until the next section; a
            // header without ']' turns the section off.
            inPlaylist =
                close > 0 && line.mid(1, close - 1).trimmed().compare(u"playlist", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Lines with nothing before '=', with no '=', or starting with ';' are skipped.
        if (!inPlaylist || equals <= 0 || line.startsWith(u';')) continue;
        const QString key = line.left(equals).trimmed().toString().toLower();
        // The first value is kept, so a repeated File1 keeps its first address.
        if (!keys.contains(key)) keys.insert(key, line.mid(equals + 1).trimmed().toString());
    }
    TzvRadioPlaylist playlist;
    bool numeric = false;
    const qint64 count = keys.value(QStringLiteral("numberofentries")).toLongLong(&numeric);
    // A missing, non-numeric or non-positive NumberOfEntries gives an empty playlist, even when
    // File keys exist.
    if (!numeric || count <= 0) return playlist;
    // File1 .. File<count>, walked through the keys present (a count may be absurdly large).
    std::map<qint64, QString> files;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("file"))) continue;
        bool ok = false;
        const qint64 n = QStringView(it.key()).mid(4).toLongLong(&ok);
        // The number must be written plainly: "file01" parses as 1 but differs from "1" and is
        // dropped; with NumberOfEntries=2, File3 is dropped too.
        if (ok && n >= 1 && n <= count && QStringView(it.key()).mid(4) == QString::number(n))
            files.emplace(n, it.value());
    }
    // std::map orders entries by number, so File2 comes before File10 whatever the hash order.
    for (const auto& [n, value] : files)
        if (IsRadioEntry(value)) playlist.Entries << value;
    if (!playlist.Entries.isEmpty()) playlist.Title = keys.value(QStringLiteral("title1"));
    return playlist;
}

QString StreamTitleOf(const QString& metadata) {
    // The marker may appear anywhere; the result is always the text from index 10 onward.
    if (metadata.contains(QLatin1String("CAPTION :"))) return metadata.mid(10);
    const qsizetype length = metadata.size();
    qsizetype pos = 0;
    while (pos < length) {
        const qsizetype equals = metadata.indexOf(u'=', pos);
        const qsizetype semicolon = metadata.indexOf(u';', pos);
        if (equals < 0) break;
        if (semicolon >= 0 && semicolon < equals) { // a piece without a value
            pos = semicolon + 1;
            continue;
        }
        const QString name = metadata.mid(pos, equals - pos).trimmed();
        QString value;
        qsizetype next = length;
        const qsizetype start = equals + 1;
        // A quoted value ends at the next "';", so a title may hold ';' or a single quote.
        if (start < length && metadata[start] == u'\'') {
            const qsizetype close = metadata.indexOf(QLatin1String("';"), start + 1);
            if (close >= 0) {
                value = metadata.mid(start + 1, close - start - 1);
                next = close + 2;
            } else {
                // With no closing "';" the value is the rest of the text, with trailing spaces and
                // one final quote removed: "StreamTitle='A;B' " gives "A;B".
                value = metadata.mid(start + 1);
                while (!value.isEmpty() && value.back().isSpace())
                    value.chop(1);
                if (value.endsWith(u'\'')) value.chop(1);
            }
            // Doubled quotes become single ones, so "It''s" gives "It's".
            value.replace(QLatin1String("''"), QLatin1String("'"));
        } else {
            // An unquoted value runs to the semicolon found earlier, or to the end of the text.
            const qsizetype end = semicolon < 0 ? length : semicolon;
            value = metadata.mid(start, end - start).trimmed();
            next = end + 1;
        }
        // The first StreamTitle pair wins; pairs with other names are skipped.
        if (name.compare(QLatin1String("StreamTitle"), Qt::CaseInsensitive) == 0) return value;
        pos = next;
    }
    return {};
}
