#include "ui/PanelRegistry_zv.h"

#include <map>

namespace {
std::map<TzvPanelKind, TzvPanelRegistry::Factory>& Factories() {
    static std::map<TzvPanelKind, TzvPanelRegistry::Factory> factories;
    return factories;
}
} // namespace

void TzvPanelRegistry::Register(TzvPanelKind kind, Factory factory) {
    Factories()[kind] = std::move(factory);
}

bool TzvPanelRegistry::Has(TzvPanelKind kind) {
    return Factories().count(kind) != 0;
}

TzvBaseForm* TzvPanelRegistry::Create(TzvPanelKind kind, QWidget* host) {
    auto it = Factories().find(kind);
    return it == Factories().end() ? nullptr : it->second(host);
}

void TzvPanelRegistry::Clear() {
    Factories().clear();
}
