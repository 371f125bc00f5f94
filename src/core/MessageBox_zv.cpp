/*
 * Routes message boxes through one replaceable sink. SetMessageSink installs a handler under a
 * mutex and hands back the old one; Show copies the current sink under that mutex, expands the
 * line-break markers and calls it, or falls back to DefaultSink, which writes to stderr and the
 * log.
 */
#include "core/MessageBox_zv.h"

#include "core/Log_zv.h"

#include <QRegularExpression>
#include <cstdio>
#include <mutex>

namespace {
std::mutex gSinkMutex;
TzvMessageSink gSink;

bool DefaultSink(TzvBoxKind kind, const QString& text) {
    static const char* const kLabels[] = {"Error", "Warning", "Info", "Question"};
    // Indexed by the numeric value of kind, so the label order must follow the enumerator order.
    const char* label = kLabels[static_cast<int>(kind)];
    std::fprintf(stderr, "Zevo %s: %s\n", label, qPrintable(text));
    try {
        WriteLog(QStringLiteral("%1: %2").arg(QLatin1String(label), QString(text).replace(u'\n', u' ')),
                 QStringLiteral("Zevo"));
    } catch (...) {
        // The box itself is the report; a log that cannot be written must not hide it.
    }
    // Without a sink, a question is always answered no.
    return false;
}

bool Show(TzvBoxKind kind, const QString& text) {
    TzvMessageSink sink;
    {
        std::lock_guard lock(gSinkMutex);
        // The sink is copied and called outside the lock, so a sink that shows a box or calls
        // SetMessageSink neither deadlocks nor blocks other threads.
        sink = gSink;
    }
    const QString expanded = ExpandLineBreaks(text);
    return sink ? sink(kind, expanded) : DefaultSink(kind, expanded);
}
} // namespace

TzvMessageSink SetMessageSink(TzvMessageSink sink) {
    std::lock_guard lock(gSinkMutex);
    std::swap(gSink, sink);
    return sink;
}

QString ExpandLineBreaks(const QString& text) {
    static const QRegularExpression el(QStringLiteral(" \\\\EL"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lf(QStringLiteral(" \\\\LF"), QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    // " \EL" is replaced first, giving a blank line; case does not matter and the leading space is
    // consumed, so "Saved \LFDone" becomes "Saved\nDone".
    result.replace(el, QStringLiteral("\n\n"));
    result.replace(lf, QStringLiteral("\n"));
    return result;
}

void ShowError(const QString& text, bool show) {
    if (show) Show(TzvBoxKind::Error, text);
}
void ShowWarning(const QString& text, bool show) {
    if (show) Show(TzvBoxKind::Warning, text);
}
void ShowInfo(const QString& text, bool show) {
    if (show) Show(TzvBoxKind::Info, text);
}
bool AskYesNo(const QString& text) { return Show(TzvBoxKind::Question, text); }
