#pragma once
// Text conversions between Unicode and the "system code page" of files made by the earlier
// platform (Windows-1252), and the byte forms the tag code reads and writes.
//
// Thread-safe (pure functions).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// Decodes Windows-1252 bytes. The five unassigned bytes map to the C1 controls of the same value.
QString FromCodePage(QByteArrayView bytes);
/// Encodes as Windows-1252; characters it cannot hold become "?".
QByteArray ToCodePage(QStringView text);
/// True when every character of text can be held by Windows-1252.
bool FitsCodePage(QStringView text);

/// Decodes bytes that are UTF-8 when they are valid UTF-8, else Windows-1252. Lists and files
/// made on the earlier platform keep working this way.
QString FromUtf8OrCodePage(QByteArrayView bytes);

/// Empty when the first byte is 0. Otherwise decodes after a byte-order mark (UTF-8, UTF-16 LE
/// or BE) by that mark, and bytes without a mark as the code page.
QString BytesToText(QByteArrayView bytes);
/// The UTF-16 LE byte-order mark FF FE and the UTF-16 LE code units; nothing for an empty text.
/// With terminator, two zero bytes follow.
QByteArray UnicodeBytes(QStringView text, bool terminator = false);
/// The text converted to 7-bit ASCII (other characters become "?").
QByteArray AsciiBytes(QStringView text);
