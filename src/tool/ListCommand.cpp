// ZevoTool list: dumps a library list file as JSON Lines and builds one from them.
//
//   ZevoTool list dump FILE [--partial]
//   ZevoTool list build OUT.zvd [--list-name NAME] [--allow-empty] < records.jsonl
//
// The first line of a dump is {"FileVersion": N, "Count": N}; then one object per record with
// the record's fields by name (State as the integer state word). A damaged file prints only
// its error, or with --partial the records that could be read before it. A build writes the file of the
// named stored list ("Database" unless told; "Radio" writes no state strings), and refuses an
// input without records unless told that an empty list is meant, so that a failed command in a
// pipe cannot empty a library.

#include "library/PublicDM.h"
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
    bool allowEmpty = false;
    bool partial = false;
};

// FILE; for a dump --partial; for a build --list-name NAME (or --list-name=NAME) and
// --allow-empty. False on anything else.
bool ParseArgs(const QStringList& args, bool build, ListArgs& out) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (build && a == QLatin1String("--list-name") && i + 1 < args.size()) {
            out.listName = args[++i];
        } else if (build && a.startsWith(QLatin1String("--list-name="))) {
            out.listName = a.mid(12);
        } else if (build && a == QLatin1String("--allow-empty")) {
            out.allowEmpty = true;
        } else if (!build && a == QLatin1String("--partial")) {
            out.partial = true;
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
    list.SetFileName(args.file);
    list.LoadFromFile();
    TzvListReadGuard guard(list);
    const QString damaged =
        QStringLiteral("could only be read in part (%1 records): %2").arg(list.Count()).arg(list.LoadError());
    // The whole file is read and checked before anything is printed: a file that is not a
    // list, or is damaged, prints nothing but the error, unless what could be read is asked for.
    if (list.LoadedInPart() && !args.partial)
        return ReportError(QStringLiteral("list"), args.file, damaged,
                           QStringLiteral("Nothing was printed; --partial prints the records that could be read."));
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
        return ReportError(QStringLiteral("list"), args.file, damaged);
    }
    return kExitOk;
}

int Build(const ListArgs& args) {
    // The name decides how the list is written, so it must be one of Zevo's stored lists.
    const QStringList names = StoredListNames();
    qsizetype known = names.size() - 1;
    while (known >= 0 && names[known].compare(args.listName, Qt::CaseInsensitive) != 0)
        --known;
    if (known < 0)
        return UsageError(QStringLiteral("list"), QStringLiteral("unknown list \"%1\": use one of %2")
                                                      .arg(args.listName, names.join(QStringLiteral(", "))));
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return ReportError(QStringLiteral("list"), args.file,
                           QStringLiteral("cannot read the records from standard input"));
    }
    const QByteArray data = input.readAll();
    TzvTrackList list;
    list.SetName(names[known]);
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
    if (list.Count() == 0 && !args.allowEmpty)
        return ReportError(QStringLiteral("list"), args.file,
                           QStringLiteral("no records on standard input; nothing was written"),
                           QStringLiteral("Use --allow-empty to write an empty list."));
    list.SetFileName(args.file);
    list.SaveToFile(); // errors reach main(), which reports them and exits with 1
    Err(QStringLiteral("Wrote %1 records to \"%2\".").arg(list.Count()).arg(args.file));
    return kExitOk;
}

} // namespace

int RunListCommand(const QStringList& args) {
    ListArgs parsed;
    const QString sub = args.value(0);
    const bool build = sub == QLatin1String("build");
    if ((sub != QLatin1String("dump") && !build) || !ParseArgs(args.mid(1), build, parsed))
        return UsageError(QStringLiteral("list"));
    return build ? Build(parsed) : Dump(parsed);
}
