/*
 * Implements the tag-settings singleton: its section and storage flag, an accessor that lets only
 * the main thread create it, the defaults, and setters that signal only real changes.
 */
#include "tags/TagSettings_zv.h"

#include "core/Singletons_zv.h"

#include <QCoreApplication>
#include <QThread>

TzvTagSettings::TzvTagSettings() {
    SetSection(QStringLiteral("Tags"));
    SetStoresSettings(true);
}

TzvTagSettings& TzvTagSettings::Instance() { return TzvSingleton<TzvTagSettings>::Instance(); }

const TzvTagSettings* TzvTagSettings::Current() {
    if (auto* existing = TzvSingleton<TzvTagSettings>::Existing()) return existing;
    // Only the main thread may create the object: it is a QObject living there.
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) return &Instance();
    return nullptr;
}

void TzvTagSettings::SetDefaults() {
    BeginUpdate();
    SetUseWordRules(true);
    SetUseMasks(true);
    SetUseCRC32(false);
    SetCleanup(true);
    SetAutoFix(true);
    SetOptimize(true);
    SetKeepV1(false);
    SetSyncV1(true);
    EndUpdate();
}

void TzvTagSettings::Store(std::atomic<bool>& field, bool value) {
    // exchange stores the new value and returns the old one in a single atomic step, so Change
    // runs only when the value really differs, and setting the same value again does nothing.
    if (field.exchange(value) != value) Change();
}
