/*
 * Works through the "Encoder" track list one track at a time, as a singleton. While started, a 200
 * ms timer calls Tick, which does nothing while the encoder is busy. Otherwise it can drop
 * completed tracks and then hands the first waiting track to TzvEncoder. A track's progress is the
 * queue's state: 0 waiting, 100 completed, -1 aborted. WndProc writes it for current_ from the
 * encoder's messages.
 */
#include "encoder/EncoderQueue_zv.h"

#include "core/Singletons_zv.h"
#include "encoder/Encoder_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <vector>

namespace {
constexpr int kTickMs = 200;
// Start sets anything below kCompleted back to 0, so aborted tracks run again on the next start.
constexpr int kCompleted = 100;
constexpr int kAborted = -1;

TzvEncoderQueue* instance = nullptr;
} // namespace

TzvEncoderQueue::TzvEncoderQueue(TzvTrackList& list) : list_(list) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TzvEncoderQueue::Tick);
}

TzvEncoderQueue& TzvEncoderQueue::Instance() {
    if (!instance) {
        // The encoder first, so the queue (newer) is freed before it.
        TzvEncoder::Instance();
        instance = ZevoCreate<TzvEncoderQueue>(
            *TzvPublicDataModule::Instance().ListByName(QStringLiteral("Encoder")));
        // The cleanup clears instance before freeing, so Existing returns null during teardown.
        TzvSingletons::Adopt(QStringLiteral("TzvEncoderQueue"), [] {
            TzvEncoderQueue* queue = instance;
            instance = nullptr;
            ZevoFree(queue);
        });
    }
    return *instance;
}

TzvEncoderQueue* TzvEncoderQueue::Existing() {
    return instance;
}

void TzvEncoderQueue::Start() {
    {
        TzvListWriteGuard guard(list_);
        // Aborted and half-done tracks both return to 0, to be picked up again.
        for (int i = 0; i < list_.Count(); ++i)
            if (TzvTrack* track = list_.Get(i); track->Progress() < kCompleted) track->SetProgress(0);
    }
    stopped_ = false;
    timer_.start();
}

void TzvEncoderQueue::Stop() {
    TzvEncoder::Instance().Stop();
    stopped_ = true;
    timer_.stop();
}

void TzvEncoderQueue::Tick() {
    TzvEncoder& encoder = TzvEncoder::Instance();
    // Only one job runs at a time; the next tick tries again.
    if (encoder.Busy()) return;
    if (encoder.AutoRemove()) {
        // Completed tracks are collected under the read guard and removed after it is released.
        std::vector<TzvTrack*> completed;
        {
            TzvListReadGuard guard(list_);
            for (int i = 0; i < list_.Count(); ++i)
                if (list_.Get(i)->Progress() == kCompleted) completed.push_back(list_.Get(i));
        }
        if (!completed.empty()) list_.RemoveTracks(completed);
    }
    TzvTrack* waiting = nullptr;
    {
        TzvListReadGuard guard(list_);
        for (int i = 0; i < list_.Count() && !waiting; ++i)
            if (list_.Get(i)->Progress() == 0) waiting = list_.Get(i);
    }
    if (waiting) {
        // current_ is set only when the encoder accepts the track. Otherwise the track stays at 0
        // and is tried again on a later tick.
        if (encoder.Encode(*waiting)) current_ = waiting;
        return;
    }
    // Without AutoStart the timer stops once nothing waits. With it, the timer keeps polling for
    // tracks added later.
    if (!encoder.AutoStart()) timer_.stop();
}

void TzvEncoderQueue::SetProgress(int progress) {
    // The track may have been removed from the list since its job began, so the stored pointer is
    // used only while the list still holds it.
    if (!current_ || list_.IndexOf(current_) < 0) return;
    TzvListWriteGuard guard(list_);
    current_->SetProgress(progress);
}

void TzvEncoderQueue::EndJob() {
    current_ = nullptr;
}

void TzvEncoderQueue::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_ENCODEPROGRESS:
        SetProgress(int(msg.wParam));
        break;
    case ZM_ENCODEDONE:
        SetProgress(kCompleted);
        EndJob();
        break;
    case ZM_ENCODEFAILED:
        SetProgress(kAborted);
        EndJob();
        break;
    default:
        break;
    }
    // Every message, handled or not, is then passed on to the base class.
    TZevoObject::WndProc(msg);
}
