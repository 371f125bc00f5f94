#pragma once
// TzvTagSettings: the user's tag options (settings section "Tags"): the word rules, and how tags
// are written (ID3v1 kept or dropped, padding, size repair, CRC-32, clean-up of foreign frames).
//
// Thread: created on the main thread (TzvTagSettings::Instance()); the values may be read from any
// thread (they are atomic), and are written on the main thread.

#include "core/Classes_zv.h"

#include <atomic>

class TzvTagSettings : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(bool UseWordRules READ UseWordRules WRITE SetUseWordRules)
    Q_PROPERTY(bool UseMasks READ UseMasks WRITE SetUseMasks)
    Q_PROPERTY(bool UseCRC32 READ UseCRC32 WRITE SetUseCRC32)
    Q_PROPERTY(bool Cleanup READ Cleanup WRITE SetCleanup)
    Q_PROPERTY(bool AutoFix READ AutoFix WRITE SetAutoFix)
    Q_PROPERTY(bool Optimize READ Optimize WRITE SetOptimize)
    Q_PROPERTY(bool KeepV1 READ KeepV1 WRITE SetKeepV1)
    Q_PROPERTY(bool SyncV1 READ SyncV1 WRITE SetSyncV1)

public:
    TzvTagSettings();

    /// The one instance, created on first use. Call it first on the main thread (start-up does).
    static TzvTagSettings& Instance();
    /// The instance when it exists; on the main thread it is created when missing. Worker
    /// threads get nullptr before start-up has created it, and then use the defaults.
    static const TzvTagSettings* Current();

    /// Sets the eight options to their defaults (the dialog's "Defaults").
    void SetDefaults();

    /// Apply the word rules to artist, title, album and album artist (default on).
    bool UseWordRules() const { return useWordRules_; }
    void SetUseWordRules(bool value) { Store(useWordRules_, value); }
    /// Use the masked-word list of the word rules (default on).
    bool UseMasks() const { return useMasks_; }
    void SetUseMasks(bool value) { Store(useMasks_, value); }
    /// Write a CRC-32 in the ID3v2 extended header (default off).
    bool UseCRC32() const { return useCRC32_; }
    void SetUseCRC32(bool value) { Store(useCRC32_, value); }
    /// On save, drop the ID3v2 frames the program does not write (default on).
    bool Cleanup() const { return cleanup_; }
    void SetCleanup(bool value) { Store(cleanup_, value); }
    /// On save, check and repair a wrong ID3v2 tag size (default on).
    bool AutoFix() const { return autoFix_; }
    void SetAutoFix(bool value) { Store(autoFix_, value); }
    /// On save, keep ID3v2 padding; when off, write none (default on).
    bool Optimize() const { return optimize_; }
    void SetOptimize(bool value) { Store(optimize_, value); }
    /// Keep the ID3v1 tag; when off every save removes it (default off).
    bool KeepV1() const { return keepV1_; }
    void SetKeepV1(bool value) { Store(keepV1_, value); }
    /// With KeepV1, rewrite the ID3v1 tag on each save too (default on).
    bool SyncV1() const { return syncV1_; }
    void SetSyncV1(bool value) { Store(syncV1_, value); }

private:
    void Store(std::atomic<bool>& field, bool value);

    std::atomic<bool> useWordRules_{true};
    std::atomic<bool> useMasks_{true};
    std::atomic<bool> useCRC32_{false};
    std::atomic<bool> cleanup_{true};
    std::atomic<bool> autoFix_{true};
    std::atomic<bool> optimize_{true};
    std::atomic<bool> keepV1_{false};
    std::atomic<bool> syncV1_{true};
};
