#pragma once
// The texts of internet radio: remote playlists in ASX and PLS form (which addresses a station
// plays from, and its title) and the title in a stream's metadata.
//
// Thread-safe (pure functions).

#include <QString>
#include <QStringList>
#include <optional>

/// What a playlist holds for the radio engine: the accepted addresses in the playlist's order,
/// and the title it names (none when it names none).
struct TzvRadioPlaylist {
    QStringList Entries;
    std::optional<QString> Title;
};

/// True for an address the radio engine tries: a network stream, starting with "http://",
/// "https://", "mms://", "mmsh://" or "mmst://" in any case. Never a local path: a playlist
/// from the network must not make Zevo read the user's files.
bool IsRadioEntry(const QString& entry);

/// ASX: the value between the next two double quotes after each "<ref href" (any case),
/// trimmed and accepted as IsRadioEntry says. When any is accepted, the title is the text after
/// "<title>" up to the next "</", trimmed.
TzvRadioPlaylist ReadAsxRefs(const QString& text);
/// ASX: the quoted value of the first "<entryref href" (any case), trimmed; empty when none.
QString AsxEntryRef(const QString& text);

/// PLS, an INI text: in section "playlist", "File1" up to "File<NumberOfEntries>", accepted as
/// IsRadioEntry says; when any is accepted, the title is "Title1". Sections and keys compare
/// without regard to case; the first of two equal keys counts.
TzvRadioPlaylist ReadPls(const QString& text);

/// The title in a stream's metadata text: the text from its eleventh character when it contains
/// "CAPTION :"; else the value of the pair named StreamTitle (any case) in "name=value;" pairs,
/// without its surrounding single quotes and with doubled quotes made single. A quoted value
/// runs to the next "';", so a title may hold ";". Empty when there is none.
QString StreamTitleOf(const QString& metadata);
