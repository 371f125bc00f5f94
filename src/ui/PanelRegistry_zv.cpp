/*
 * Keeps panel factories and dialog openers in two function-local static maps keyed by kind, so
 * each map is built on first use whatever order the units register in. Registering a kind again
 * replaces its entry.
 */
#include "ui/PanelRegistry_zv.h"

#include <map>

namespace {
std::map<TzvPanelKind, TzvPanelRegistry::Factory>& Factories() {
    static std::map<TzvPanelKind, TzvPanelRegistry::Factory> factories;
    return factories;
}
std::map<TzvDialogKind, TzvPanelRegistry::DialogOpener>& Openers() {
    static std::map<TzvDialogKind, TzvPanelRegistry::DialogOpener> openers;
    return openers;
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
    // find is used rather than operator[] so a lookup of an unregistered kind never inserts an
    // empty factory; it yields nullptr instead.
    return it == Factories().end() ? nullptr : it->second(host);
}

void TzvPanelRegistry::RegisterDialog(TzvDialogKind kind, DialogOpener opener) {
    Openers()[kind] = std::move(opener);
}

bool TzvPanelRegistry::HasDialog(TzvDialogKind kind) {
    return Openers().count(kind) != 0;
}

bool TzvPanelRegistry::ShowDialog(TzvDialogKind kind, QWidget* parent) {
    auto it = Openers().find(kind);
    if (it == Openers().end()) return false;
    it->second(parent);
    return true;
}

void TzvPanelRegistry::Clear() {
    Factories().clear();
    Openers().clear();
}
