// ZevoTool list: dumps a library list file as JSON Lines and builds one from them.
//
//   ZevoTool list dump FILE [--list-name NAME]
//   ZevoTool list build OUT.zvd [--list-name NAME] < records.jsonl
//
// The first line of a dump is {"FileVersion": N, "Count": N}; then one object per record with
// the record's fields by name (State as the integer state word). The list is read and written
// as the named list would ("Database" unless told), so "Radio" writes no state strings.

#include "library/Tracklist_zv.h"
#include "tool/ToolCommands.h"
#include "tool/TrackJson.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

struct ListArgs {
    QString file;
    QString listName = QStringLiteral("Database");
};

// FILE plus an optional --list-name NAME (or --list-name=NAME); false on anything else.
bool ParseArgs(const QStringList& args, ListArgs& out) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--list-name") && i + 1 < args.size()) {
            out.listName = args[++i];
        } else if (a.startsWith(QLatin1String("--list-name="))) {
            out.listName = a.mid(12);
        } else if (!a.startsWith(QLatin1String("--")) && out.file.isEmpty()) {
            out.file = a;
        } else {
            return false;
        }
    }
    return !out.file.isEmpty();
}

void Flush(QByteArray& out) {
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    out.clear();
}

int Dump(const ListArgs& args) {
    if (!CheckInputFile(QStringLiteral("list"), args.file)) return kExitFailure;
    TzvTrackList list;
    list.SetName(args.listName);
    list.SetFileName(args.file);
    list.LoadFromFile();
    TzvListReadGuard guard(list);
    QByteArray out;
    out.reserve(1 << 20);
    out += "{\"FileVersion\": " + QByteArray::number(list.FileVersion()) +
           ", \"Count\": " + QByteArray::number(list.Count()) + "}\n";
    for (int i = 0; i < list.Count(); ++i) {
        AppendTrackJson(out, *list.Get(i));
        if (out.size() > (1 << 20) - 4096) Flush(out);
    }
    Flush(out);
    std::fflush(stdout);
    if (list.LoadedInPart()) {
        return ReportError(QStringLiteral("list"), args.file,
                           QStringLiteral("could only be read in part (%1 records): %2")
                               .arg(list.Count())
                               .arg(list.LoadError()));
    }
    return kExitOk;
}

int Build(const ListArgs& args) {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return ReportError(QStringLiteral("list"), args.file,
                           QStringLiteral("cannot read the records from standard input"));
    }
    const QByteArray data = input.readAll();
    TzvTrackList list;
    list.SetName(args.listName);
    int lineNo = 0;
    try {
        // Records are rebuilt as stored: texts unprocessed, states as given.
        list.LoadWith([&] {
            for (qsizetype start = 0; start < data.size();) {
                qsizetype end = data.indexOf('\n', start);
                if (end < 0) end = data.size();
                const QByteArrayView line = QByteArrayView(data).sliced(start, end - start).trimmed();
                start = end + 1;
                ++lineNo;
                if (!line.isEmpty()) ApplyTrackJson(line, [&]() -> TzvTrack& { return *list.AddNew(); });
            }
        });
    } catch (const ETrackJsonError& e) {
        return ReportError(QStringLiteral("list"), args.file,
                           QStringLiteral("Line %1: %2. Nothing was written.").arg(lineNo).arg(e.Message()));
    }
    list.SetFileName(args.file);
    list.SaveToFile(); // errors reach main(), which reports them and exits with 1
    return 0;
}

} // namespace

int RunListCommand(const QStringList& args) {
    ListArgs parsed;
    const QString sub = args.value(0);
    if ((sub != QLatin1String("dump") && sub != QLatin1String("build")) || !ParseArgs(args.mid(1), parsed)) {
        return UsageError(QStringLiteral("list"));
    }
    return sub == QLatin1String("dump") ? Dump(parsed) : Build(parsed);
}
