#include "encoder/Encoder_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "encoder/EncodeThread_zv.h"
#include "engine/Engine_zv.h"
#include "library/Track_zv.h"

#include <QCoreApplication>

TzvEncoder::TzvEncoder() {
    SetSection(QStringLiteral("Encoder"));
    SetStoresSettings(true);
    outputPath_ = DefaultOutputPath();
    TzvEngine::SetEncoderLink({[this](int drive) { return EncodesDrive(drive); }, [this] { StopAndWait(); }});
}

TzvEncoder::~TzvEncoder() {
    TzvEngine::SetEncoderLink({});
    StopAndWait();
}

TzvEncoder& TzvEncoder::Instance() {
    return TzvSingleton<TzvEncoder>::Instance();
}

TzvEncoder* TzvEncoder::Existing() {
    return TzvSingleton<TzvEncoder>::Existing();
}

QString TzvEncoder::DefaultOutputPath() {
    return DataFolder() + QStringLiteral("Ripped Music/");
}

void TzvEncoder::SetDefaults() {
    autoStart_ = kDefaultAutoStart;
    autoRemove_ = kDefaultAutoRemove;
    addToLibrary_ = kDefaultAddToLibrary;
    addToQueue_ = kDefaultAddToQueue;
    options_ = TzvEncoderOptions();
    outputPath_ = DefaultOutputPath();
}

QStringList TzvEncoder::CommandLine(const QString& outputFile) const {
    return EncoderCommandLine(options_, EncoderProgram(), outputFile);
}

bool TzvEncoder::Encode(const TzvTrack& track) {
    if (busy_) return false;
    // The job decodes without an output device, so it needs none that works. A CD channel
    // holds the drive: the engine lets it go before the job reads from it.
    TzvEngine* engine = TzvEngine::Existing();
    if (engine && engine->IsCDChannel()) engine->Close();
    busy_ = true;
    current_ = std::make_unique<TzvTrack>();
    current_->Assign(track);
    thread_ = new TzvEncodeThread(
        track, {options_, EncoderProgram(), outputPath_, addToLibrary_, addToQueue_}, this);
    TzvEncodeThread* thread = thread_;
    connect(
        thread_, &QThread::finished, this, [this, thread] { ThreadEnded(thread); }, Qt::QueuedConnection);
    thread_->start(QThread::LowestPriority);
    return true;
}

void TzvEncoder::ThreadEnded(TzvEncodeThread* thread) {
    if (!thread_ || thread != thread_) return; // already handled by StopAndWait
    // finished is emitted just before the thread's end: wait for the end itself.
    thread_->wait();
    thread_->deleteLater();
    thread_ = nullptr;
    busy_ = false;
    current_.reset();
    PostToAll(ZM_ENCODEDONE);
}

void TzvEncoder::Stop() {
    if (busy_ && thread_) thread_->RequestStop();
}

void TzvEncoder::StopAndWait() {
    TzvEncodeThread* thread = thread_;
    if (!thread) return;
    thread->RequestStop();
    // The job's end runs parts on the main thread: keep them flowing while waiting. The
    // thread's own end handler may run meanwhile.
    while (thread_ == thread && !thread->wait(10))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ThreadEnded(thread);
}

const TzvTrack* TzvEncoder::CurrentTrack() const {
    return current_.get();
}

bool TzvEncoder::EncodesDrive(int drive) const {
    return busy_ && current_ && current_->FileExt() == u".cda" && current_->CDDrive() == drive;
}
