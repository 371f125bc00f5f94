#pragma once
// TzvSecretStore: secrets (the proxy password) kept out of the settings file, in the desktop's
// Secret Service (org.freedesktop.secrets on the session bus: GNOME Keyring, KWallet,
// KeePassXC). Items carry the attributes application = "Zevo" and key = the setting's name, in
// the default collection.
//
// Only unlocked collections are used: when the service would have to ask the user to unlock
// (a prompt), the store counts as unavailable for that call, and callers keep the secret for the
// session only.
//
// Thread: main (D-Bus calls block for at most a few seconds).

#include <QString>
#include <optional>

class TzvSecretStore {
public:
    /// True when a Secret Service runs on the session bus.
    static bool Available();
    /// The secret stored under key; none when there is none, or the store is unavailable.
    static std::optional<QString> Read(const QString& key);
    /// Stores value under key, replacing the previous one; an empty value deletes the item.
    /// False when the store is unavailable or refused.
    static bool Write(const QString& key, const QString& value);
};
