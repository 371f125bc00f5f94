/*
 * Keeps one process-wide table of stream formats, built once from a fixed row list, and maps a
 * file's key to a format name, an engine kind and a tags-read-only flag. Every query goes through
 * Lookup, a linear scan that folds the asked key to lower case. A found record's kind then picks
 * one of three atomic factory slots that RegisterEngine fills. StreamKeyView derives the key from
 * a file name: a URL scheme, or else the extension with its dot.
 */
#include "library/StreamFormats_zv.h"

#include "core/Log_zv.h"
#include "library/Track_zv.h"

namespace {
// Compares an asked key with a stored key, which the table holds in lower case. ASCII capitals are
// folded by adding 32, so ".MP3" matches ".mp3". Any other character falls back to QChar::toLower,
// and only when it is not ASCII. Keys of different lengths never match.
bool SameKey(QStringView key, const QString& stored) {
    if (key.size() != stored.size()) return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        if (lower != stored[i].unicode()) {
            if (c < 0x80) return false;
            if (QChar(c).toLower() != stored[i]) return false;
        }
    }
    return true;
}
} // namespace

TzvStreamFormats::TzvStreamFormats() {
    using K = TzvEngineKind;
    const struct {
        const char* key;
        const char* name;
        K kind;
        bool readOnly;
    } rows[] = {
        // "https" last: stations that moved to encrypted addresses play like "http" ones.
        {".mp3", "MP3", K::File, false},    {".wav", "WAV", K::File, true},
        {".mp1", "MP1", K::File, true},     {".mp2", "MP2", K::File, true},
        {".aiff", "AIFF", K::File, true},   {".ogg", "VORBIS", K::File, true},
        {"http", "RADIO", K::Radio, true},  {"mms", "RADIO", K::Radio, true},
        {"mmst", "RADIO", K::Radio, true},  {".pls", "RADIO", K::Radio, true},
        {".asx", "RADIO", K::Radio, true},  {".m4a", "M4A", K::File, true},
        {".m4p", "M4P", K::File, true},     {".aac", "AAC", K::File, true},
        {".mp4", "MP4", K::File, true},     {".ac3", "AC3", K::File, true},
        {".ape", "APE", K::File, true},     {".tta", "TTA", K::File, true},
        {".mpc", "MPC", K::File, true},     {".ofr", "OFR", K::File, true},
        {".spx", "SPEEX", K::File, true},   {".flac", "FLAC", K::File, true},
        {".wma", "WMA", K::File, true},     {".cda", "CDA", K::CD, true},
        {"https", "RADIO", K::Radio, true},
    };
    // Lookup returns the first match, so this row order decides which record wins.
    for (const auto& row : rows)
        formats_.push_back(
            {QString::fromLatin1(row.key), QString::fromLatin1(row.name), row.kind, row.readOnly});
}

TzvStreamFormats& TzvStreamFormats::Instance() {
    // A function-local static is built on first use, and C++ makes that construction thread-safe.
    static TzvStreamFormats table;
    return table;
}

const TzvStreamFormat* TzvStreamFormats::Lookup(QStringView key) const {
    for (const TzvStreamFormat& format : formats_)
        if (SameKey(key, format.Key)) return &format;
    return nullptr;
}

TzvStreamEngineFactory TzvStreamFormats::FindEngineClass(QStringView key) const {
    const TzvStreamFormat* format = Lookup(key);
    // The acquire load pairs with the release store in RegisterEngine. The slot is indexed by the
    // kind's enum value and stays nullptr until that kind has been registered.
    return format ? factories_[int(format->Engine)].load(std::memory_order_acquire) : nullptr;
}

QString TzvStreamFormats::FormatName(QStringView key) const {
    const TzvStreamFormat* format = Lookup(key);
    return format ? format->Name : QString();
}

bool TzvStreamFormats::TagsReadOnly(QStringView key) const {
    const TzvStreamFormat* format = Lookup(key);
    // An unknown key counts as read-only, so the tags of a format the table does not know are
    // never written.
    return format ? format->TagsReadOnly : true;
}

std::unique_ptr<IzvStreamEngine> TzvStreamFormats::CreateEngine(QStringView key) const {
    const TzvStreamEngineFactory factory = FindEngineClass(key);
    return factory ? factory() : nullptr;
}

void TzvStreamFormats::CheckSupported(const TzvTrack& track) const {
    const QString key = track.FileExt();
    if (IsSupported(key)) return;
    WriteLog(QStringLiteral("Error! Extension not supported: ") + key, QStringLiteral("Helper"));
    throw EInvalidStreamEngine(QStringLiteral("Unable to load file for playback or encoding (%1)\n\n"
                                              "The extension is not (yet) supported (%2)")
                                   .arg(track.GetShortFileName(), key));
}

void TzvStreamFormats::RegisterEngine(TzvEngineKind kind, TzvStreamEngineFactory factory) {
    factories_[int(kind)].store(factory, std::memory_order_release);
}

QStringView StreamKeyView(QStringView fileName, bool* isScheme) {
    for (qsizetype colon = fileName.indexOf(u':'); colon >= 0; colon = fileName.indexOf(u':', colon + 1)) {
        if (fileName.sliced(colon).startsWith(u"://")) {
            if (isScheme) *isScheme = true;
            return fileName.first(colon);
        }
    }
    if (isScheme) *isScheme = false;
    // Scans backwards for the last dot, stopping at the first slash or backslash, so a dot in a
    // folder name is not taken: "/a.b/file" gives an empty key. The returned key keeps its dot.
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const char16_t c = fileName[i].unicode();
        if (c == u'.') return fileName.sliced(i);
        if (c == u'/' || c == u'\\') break;
    }
    return {};
}

QString StreamKeyOf(const QString& fileName) {
    bool scheme = false;
    const QStringView key = StreamKeyView(fileName, &scheme);
    // Only a scheme is lowered; an extension keeps its case, since Lookup folds case anyway.
    return scheme ? key.toString().toLower() : key.toString();
}
