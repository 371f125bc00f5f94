#pragma once
// Showing a file in the desktop's file manager: the file manager is asked over the session bus
// (org.freedesktop.FileManager1.ShowItems with the file's URL) to open its folder with the file
// selected. When no file manager answers (no session bus, no such service, an error), the
// containing folder is opened with the desktop's URL handler instead. No shell is involved.
//
// Thread: main (the answer arrives through the event loop).

#include <QString>
#include <QUrl>
#include <functional>

/// Opens a folder URL; true when it could be handed on.
using TzvUrlOpener = std::function<bool(const QUrl& url)>;

/// Asks the file manager to show path selected, falling back to opening its folder. Returns at
/// once; the fallback, if needed, runs when the bus has answered.
void ShowInFileManager(const QString& path);

/// Replaces how the fallback opens a folder (default: QDesktopServices::openUrl) and returns the
/// previous opener (empty: the default). Tests use it to see the fallback without a browser.
TzvUrlOpener SetFolderOpener(TzvUrlOpener opener);
