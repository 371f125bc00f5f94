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
    if (!QFileInfo(args.file).isFile()) {
        Err(QStringLiteral("Cannot read \"%1\": there is no such file.").arg(args.file));
        return 2;
    }
    TzvTrackList list;
    list.SetFileName(args.file);
    list.LoadFromFile();
    TzvListReadGuard guard(list);
    const auto damaged = [&] {
        return QStringLiteral("\"%1\" could only be read in part (%2 records): %3")
            .arg(args.file)
            .arg(list.Count())
            .arg(list.LoadError());
    };
    // The whole file is read and checked before anything is printed: a file that is not a
    // list, or is damaged, prints nothing but the error, unless what could be read is asked for.
    if (list.LoadedInPart() && !args.partial) {
        Err(damaged() +
            QStringLiteral(". Nothing was printed; --partial prints the records that could be read."));
        return 1;
    }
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
        Err(damaged());
        return 1;
    }
    return 0;
}

int Build(const ListArgs& args) {
    // The name decides how the list is written, so it must be one of Zevo's stored lists.
    const QStringList names = StoredListNames();
    qsizetype known = names.size() - 1;
    while (known >= 0 && names[known].compare(args.listName, Qt::CaseInsensitive) != 0)
        --known;
    if (known < 0) {
        Err(QStringLiteral("Unknown list \"%1\": use one of %2. Nothing was written.")
                .arg(args.listName, names.join(QStringLiteral(", "))));
        return 2;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        Err(QStringLiteral("Cannot read the records from standard input."));
        return 1;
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
        Err(QStringLiteral("Line %1: %2. Nothing was written.").arg(lineNo).arg(e.Message()));
        return 1;
    }
    if (list.Count() == 0 && !args.allowEmpty) {
        Err(QStringLiteral("No records on standard input: nothing was written to \"%1\". "
                           "Use --allow-empty to write an empty list.")
                .arg(args.file));
        return 1;
    }
    list.SetFileName(args.file);
    list.SaveToFile(); // errors reach main(), which reports them and exits with 1
    Err(QStringLiteral("Wrote %1 records to \"%2\".").arg(list.Count()).arg(args.file));
    return 0;
}

} // namespace

int RunListCommand(const QStringList& args) {
    ListArgs parsed;
    const QString sub = args.value(0);
    const bool build = sub == QLatin1String("build");
    if ((sub != QLatin1String("dump") && !build) || !ParseArgs(args.mid(1), build, parsed)) {
        Err(QStringLiteral(
            "Usage: ZevoTool list dump FILE [--partial]\n"
            "       ZevoTool list build OUT.zvd [--list-name NAME] [--allow-empty] < records.jsonl"));
        return 2;
    }
    return build ? Build(parsed) : Dump(parsed);
}
