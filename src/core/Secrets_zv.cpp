/*
 * Keeps the installed hooks in one function-local static. Each call forwards to its hook; when
 * that hook is empty, the call returns false or none.
 */
#include "core/Secrets_zv.h"

namespace {
TzvSecretStoreHooks& Store() {
    static TzvSecretStoreHooks store;
    return store;
}
} // namespace

void SetSecretStore(TzvSecretStoreHooks hooks) {
    Store() = std::move(hooks);
}

bool SecretStoreAvailable() {
    return Store().Available && Store().Available();
}

std::optional<QString> ReadSecret(const QString& key) {
    return Store().Read ? Store().Read(key) : std::nullopt;
}

bool WriteSecret(const QString& key, const QString& value) {
    return Store().Write && Store().Write(key, value);
}
