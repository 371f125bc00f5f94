#include "tags/GenericTags_zv.h"

#include "core/ReadBound_zv.h"
#include "core/RegularFile_zv.h"

#include <QFile>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>

namespace {

QString ToQString(const TagLib::String& text) { return QString::fromStdWString(text.toWString()).trimmed(); }

// The first value of a property, for fields the plain tag interface leaves empty.
QString Property(const TagLib::PropertyMap& properties, const char* key) {
    const auto it = properties.find(key);
    if (it == properties.end() || it->second.isEmpty()) return {};
    return ToQString(it->second.front());
}

QString NumberText(unsigned int number) { return number ? QString::number(number) : QString(); }

// A file that reads as ended once the thread's read bound has run out: TagLib searches a whole
// MPEG file for a tag when it finds neither a tag nor a frame at its start.
class TzvBoundedFileStream : public TagLib::FileStream {
public:
    using TagLib::FileStream::FileStream;
    TagLib::ByteVector readBlock(unsigned long length) override {
        if (TzvReadBound::Exceeded()) return {};
        return TagLib::FileStream::readBlock(length);
    }
};

} // namespace

std::optional<TzvGenericTags> ReadGenericTags(const QString& fileName) {
    // The tag library opens with a plain open(), which waits forever on a FIFO without a writer.
    if (RegularFileProblem(fileName)) return std::nullopt;
    const QByteArray path = QFile::encodeName(fileName);
    TzvBoundedFileStream stream(path.constData(), true);
    if (!stream.isOpen()) return std::nullopt;
    TagLib::FileRef file(&stream, false);
    if (file.isNull() || !file.tag()) return std::nullopt;
    const TagLib::Tag* tag = file.tag();
    TzvGenericTags result{NumberText(tag->track()), ToQString(tag->artist()), ToQString(tag->title()),
                          ToQString(tag->album()),  NumberText(tag->year()),  ToQString(tag->genre()),
                          ToQString(tag->comment())};
    const TagLib::PropertyMap properties = file.file()->properties();
    const std::pair<QString*, const char*> fallbacks[] = {
        {&result.trackNo, "TRACKNUMBER"}, {&result.artist, "ARTIST"}, {&result.title, "TITLE"},
        {&result.album, "ALBUM"},         {&result.year, "DATE"},     {&result.genre, "GENRE"},
        {&result.comment, "COMMENT"},
    };
    bool any = false;
    for (const auto& [field, key] : fallbacks) {
        if (field->isEmpty()) *field = Property(properties, key);
        any = any || !field->isEmpty();
    }
    if (!any) return std::nullopt;
    return result;
}

QString FormatGenericTags(const TzvGenericTags& tags, const QString& format) {
    const std::pair<QLatin1StringView, const QString*> codes[] = {
        {QLatin1StringView("TRCK"), &tags.trackNo}, {QLatin1StringView("ARTI"), &tags.artist},
        {QLatin1StringView("TITL"), &tags.title},   {QLatin1StringView("ALBM"), &tags.album},
        {QLatin1StringView("YEAR"), &tags.year},    {QLatin1StringView("GNRE"), &tags.genre},
        {QLatin1StringView("CMNT"), &tags.comment},
    };
    QString result;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            result.append(format[i]);
            continue;
        }
        if (format.mid(i + 1, 1) == u"%") {
            result.append(u'%');
            ++i;
            continue;
        }
        bool replaced = false;
        for (const auto& [code, value] : codes)
            if (QStringView(format).mid(i + 1, 4) == code) {
                result.append(*value);
                i += 4;
                replaced = true;
                break;
            }
        if (!replaced) result.append(u'%');
    }
    return result;
}
