// ZevoDesktopFiles: writes the desktop entries and the D-Bus activation file for programs
// installed in BINDIR into OUTDIR (applications/, dbus-1/services/). The installation runs it,
// so the installed files are the ones Zevo itself writes at start.
//
// Usage: ZevoDesktopFiles BINDIR OUTDIR

#include "automation/DesktopFiles_zv.h"
#include "core/Errors_zv.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: ZevoDesktopFiles BINDIR OUTDIR\n", stderr);
        return 2;
    }
    try {
        WriteDesktopFiles(arguments.at(2), InstalledProgramPaths(arguments.at(1)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZevoDesktopFiles: %s\n", qPrintable(ExceptionText(e)));
        return 1;
    }
    return 0;
}
