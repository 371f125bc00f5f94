#pragma once
// The four message boxes, all titled "Zevo", through one replaceable sink: the GUI installs a
// sink that shows QMessageBox; without one the text goes to the log and standard error. Tests
// install a sink that records the texts, so no test ever blocks on a box.
//
// Thread: the sink is called on the calling thread; GUI sinks must be called on the main thread.

#include <QString>
#include <functional>

enum class TzvBoxKind { Error, Warning, Info, Question };

/// Shows text; for Question returns true when the answer is Yes.
using TzvMessageSink = std::function<bool(TzvBoxKind kind, const QString& text)>;

/// Installs the sink and returns the previous one (empty means the default sink).
TzvMessageSink SetMessageSink(TzvMessageSink sink);

/// Replaces " \EL" by two line breaks and " \LF" by one, without regard to case.
QString ExpandLineBreaks(const QString& text);

void ShowError(const QString& text, bool show = true);
void ShowWarning(const QString& text, bool show = true);
void ShowInfo(const QString& text, bool show = true);
bool AskYesNo(const QString& text);
