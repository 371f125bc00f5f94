#pragma once
// Secrets (passwords) are kept out of the settings file, in the store the program installs at
// start-up (the desktop's Secret Service, in src/services). The parts below the services reach
// the store through these functions only. Without a store nothing is available: callers keep the
// secret for the session only.
//
// Thread: main.

#include <QString>
#include <functional>
#include <optional>

/// The operations of a secret store. Keys are setting names ("Engine/ProxyPassword").
struct TzvSecretStoreHooks {
    /// True when the store can keep secrets now.
    std::function<bool()> Available;
    /// The secret under key; none when there is none or the store is unavailable.
    std::function<std::optional<QString>(const QString& key)> Read;
    /// Stores value under key (an empty value deletes it); false when unavailable or refused.
    std::function<bool(const QString& key, const QString& value)> Write;
};

/// Installs the store (replacing the previous one; empty hooks remove it).
void SetSecretStore(TzvSecretStoreHooks hooks);

bool SecretStoreAvailable();
std::optional<QString> ReadSecret(const QString& key);
bool WriteSecret(const QString& key, const QString& value);
