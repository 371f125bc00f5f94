#include "core/Singletons_zv.h"

#include <utility>
#include <vector>

namespace {
struct Entry {
    QString name;
    std::function<void()> free;
};
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

void TzvSingletons::Adopt(const QString& name, std::function<void()> free) {
    Entries().push_back({name, std::move(free)});
}

void TzvSingletons::FreeAll() {
    auto& entries = Entries();
    while (!entries.empty()) {
        // Freeing one singleton may create or free another: take it off the list first.
        Entry entry = std::move(entries.back());
        entries.pop_back();
        entry.free();
    }
}

QStringList TzvSingletons::Names() {
    QStringList names;
    for (const auto& entry : Entries()) names << entry.name;
    return names;
}
