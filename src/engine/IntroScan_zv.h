#pragma once
// TzvIntroScan: plays only an excerpt of each track. When a channel is created it sets a
// position sync at StartPos + Duration seconds; when the channel starts it seeks to StartPos;
// when the sync fires it fades the channel out over 150 ms and asks the player for the next
// track. A track shorter than StartPos + Duration ends as usual. Inactive while the engine plays
// backwards. Settings in section "IntroScan".
//
// Thread: main. The sync callback runs on the audio layer's sync thread and only posts
// ZM_INTROSCANPOINT to the intro scan.

#include "core/Classes_zv.h"
#include "engine/audio/AudioDefs_zv.h"

#include <array>

class TzvIntroScan : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int StartPos READ StartPos WRITE SetStartPos)
    Q_PROPERTY(int Duration READ Duration WRITE SetDuration)

public:
    TzvIntroScan();
    ~TzvIntroScan() override;
    /// The one intro scan, created on first use (main thread).
    static TzvIntroScan& Instance();
    static TzvIntroScan* Existing();

    bool Active() const { return active_; }
    void SetActive(bool on);
    /// Where each track starts, in seconds.
    int StartPos() const { return startPos_; }
    void SetStartPos(int seconds);
    /// How long each track plays, in seconds.
    int Duration() const { return duration_; }
    void SetDuration(int seconds);

    /// Sets the current slot's sync again with the new values (removes it when inactive).
    void Changed() override;

protected:
    void WndProc(TzvMessage& msg) override;

private:
    struct Slot {
        zv::audio::ChannelHandle channel = 0;
        zv::audio::SyncHandle sync = 0;
    };
    bool Applies() const;
    void SetSync(Slot& slot);
    void RemoveSync(Slot& slot);
    static void SyncCallback(zv::audio::SyncHandle, zv::audio::ChannelHandle channel, uintptr_t,
                             uintptr_t user);

    bool active_ = false;
    int startPos_ = 60;
    int duration_ = 10;
    std::array<Slot, 2> slots_{};
    int current_ = 0;
};
