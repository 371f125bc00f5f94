/*
 * Keeps two slots, each holding a channel handle and the position sync placed on it, and fills a
 * slot from ZM_CHANNELCREATED, where the new channel is also silenced and moved to StartPos before
 * it plays. The sync callback runs off the main thread and only posts ZM_INTROSCANPOINT through
 * gReceiver. The main thread then fades that channel and asks the player for the next track.
 * ZM_CHANNELFREED clears the slot so no later call uses the freed handle.
 */
#include "engine/IntroScan_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"
#include "engine/Player_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/audio/AudioLib_zv.h"

#include <atomic>

namespace {

// The sync's user value; SyncCallback drops any callback that carries another one.
constexpr uintptr_t kSyncUser = ZM_INTROSCANPOINT;
constexpr uint32_t kFadeOutMs = 150;

// The receiver of the sync callbacks; cleared before the intro scan goes.
std::atomic<TzvIntroScan*> gReceiver{nullptr};

} // namespace

TzvIntroScan::TzvIntroScan() {
    SetSection(QStringLiteral("IntroScan"));
    SetStoresSettings(true);
    // Sync callbacks reach the intro scan only through this pointer, so it is set once
    // construction is done.
    gReceiver = this;
}

TzvIntroScan::~TzvIntroScan() {
    // Cleared before the syncs are removed, so a callback still in flight finds nullptr and posts
    // nothing.
    gReceiver = nullptr;
    for (Slot& slot : slots_)
        RemoveSync(slot);
}

TzvIntroScan& TzvIntroScan::Instance() {
    return TzvSingleton<TzvIntroScan>::Instance();
}

TzvIntroScan* TzvIntroScan::Existing() {
    return TzvSingleton<TzvIntroScan>::Existing();
}

void TzvIntroScan::SetActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    Change();
}

void TzvIntroScan::SetStartPos(int seconds) {
    if (startPos_ == seconds) return;
    startPos_ = seconds;
    Change();
}

void TzvIntroScan::SetDuration(int seconds) {
    if (duration_ == seconds) return;
    duration_ = seconds;
    Change();
}

bool TzvIntroScan::Applies() const {
    const TzvEngine* engine = TzvEngine::Existing();
    // With no engine yet, only the Active setting counts.
    return active_ && !(engine && engine->BackWards());
}

void TzvIntroScan::Changed() {
    // Only the current slot is reset; the other slot keeps the sync it was given.
    Slot& slot = slots_[std::size_t(current_)];
    RemoveSync(slot);
    if (Applies()) SetSync(slot);
}

void TzvIntroScan::SetSync(Slot& slot) {
    if (slot.channel == 0) return;
    // Example: StartPos 60 and Duration 10 put the sync at the byte offset of 70 s; a negative
    // result sets no sync.
    const int64_t end = zv::audio::ChannelSeconds2Bytes(slot.channel, double(startPos_) + duration_);
    if (end < 0) return;
    slot.sync = zv::audio::ChannelSetSync(slot.channel, zv::audio::kSyncPos, end, &SyncCallback, kSyncUser);
}

void TzvIntroScan::RemoveSync(Slot& slot) {
    // The handle is zeroed even when no channel is left to remove it from.
    if (slot.channel != 0 && slot.sync != 0) zv::audio::ChannelRemoveSync(slot.channel, slot.sync);
    slot.sync = 0;
}

void TzvIntroScan::SyncCallback(zv::audio::SyncHandle, zv::audio::ChannelHandle channel, uintptr_t,
                                uintptr_t user) {
    if (user != kSyncUser) return;
    if (TzvIntroScan* receiver = gReceiver.load()) PostTo(receiver, ZM_INTROSCANPOINT, WPARAM(channel));
}

void TzvIntroScan::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_CHANNELCREATED: {
        if (!Applies()) break;
        // lParam 1 selects slot 1; any other value selects slot 0.
        const int index = msg.lParam == 1 ? 1 : 0;
        Slot& slot = slots_[std::size_t(index)];
        // Removes the sync of the slot's previous channel before its handle is overwritten.
        RemoveSync(slot);
        slot.channel = zv::audio::ChannelHandle(msg.wParam);
        current_ = index;
        SetSync(slot);
        // The channel stands at StartPos already before it starts, and stays silent until the
        // seek at its start fades it in: the output may take audio before that seek, and that
        // audio must not be the track's beginning.
        if (TzvCustomStreamEngine* stream = TzvEngine::Instance().FindChannel(slot.channel))
            stream->Silence();
        // Only a positive offset seeks, so StartPos 0 or a failed conversion leaves the channel
        // where it is.
        if (const int64_t start = zv::audio::ChannelSeconds2Bytes(slot.channel, startPos_); start > 0)
            zv::audio::ChannelSetPosition(slot.channel, start); // fails harmlessly past the end
        break;
    }
    case ZM_CHANNELSTARTED:
        // Only the current slot's channel is moved, and only while the intro scan applies.
        if (Applies() && zv::audio::ChannelHandle(msg.wParam) == slots_[std::size_t(current_)].channel)
            TzvPlayer::Instance().SetPosition(startPos_);
        break;
    case ZM_INTROSCANPOINT: {
        const auto channel = zv::audio::ChannelHandle(msg.wParam);
        // A point of a channel that has gone meanwhile asks for nothing.
        if (channel == 0 || (channel != slots_[0].channel && channel != slots_[1].channel)) break;
        // The slide runs over kFadeOutMs on the audio layer while the player moves on at once.
        zv::audio::ChannelSlideAttributes(channel, -1, 0, -101, kFadeOutMs);
        TzvPlayer::Instance().Next();
        break;
    }
    case ZM_CHANNELFREED:
        for (Slot& slot : slots_)
            if (slot.channel != 0 && slot.channel == zv::audio::ChannelHandle(msg.wParam)) {
                RemoveSync(slot);
                slot.channel = 0;
            }
        break;
    default:
        // Every other message goes to the base object.
        TZevoObject::WndProc(msg);
        break;
    }
}
