// TzvEngine: output devices, settings and their persistence (the proxy password included),
// shutdown.

#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Registry_zv.h"
#include "core/Secrets_zv.h"
#include "engine/Channels_zv.h"
#include "engine/Engine_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/Track_zv.h"

#include <QTimer>

namespace audio = zv::audio;

namespace {

const QString kPasswordKey = QStringLiteral("ProxyPassword");
const QString kSecretName = QStringLiteral("Engine/ProxyPassword");

// Options set after every device initialisation.
const struct {
    uint32_t option;
    uint32_t value;
} kDeviceOptions[] = {
    {9, 1}, {13, 1}, {0x10200, 1}, {0x10001, 1}, {0x10101, 1}, {19, 0}, {0x10102, 1},
};

/// Tells the user once per run that a password cannot be kept safely.
void TellSessionOnly() {
    static bool told = false;
    if (told) return;
    told = true;
    ShowWarning(QStringLiteral("The proxy password cannot be stored safely on this system (no Secret Service "
                               "is running).\n\nIt is kept for this session only and has to be entered again "
                               "after the next start."));
}

} // namespace

// ---- Devices.

void TzvEngine::BuildDeviceList() {
    // Opening every device to test it would start sound servers and create the WAV output's
    // file, so the list shows the devices as the audio layer describes them.
    deviceList_ = {QStringLiteral("Default device")};
    for (int n = 0;; ++n) {
        const std::optional<QString> description = audio::GetDeviceDescription(n);
        if (!description) break;
        deviceList_ << *description;
    }
}

void TzvEngine::SetOutputDevice(int device) {
    if (device == outputDevice_) return;
    InitOutput(device);
}

void TzvEngine::InitOutput(int device) {
    outputDevice_ = device;
    const int position = Position();
    std::unique_ptr<TzvTrack> track = TzvPlayingTrack::Instance().TrackCopy();
    Close();
    // The encoder does not exist yet; nothing else holds the device.
    SetState(0);
    audio::PluginFree(0);
    audio::Free();
    pluginsTried_ = false;

    // A device number the audio layer no longer lists (an unplugged card) cannot be opened.
    bool opened =
        (device < 0 || audio::GetDeviceDescription(device).has_value()) && audio::Init(device, 44100);
    if (!opened) {
        outputDevice_ = -1;
        if (!audio::Init(-1, 44100)) {
            const QString reason = ErrorText(audio::ErrorGetCode());
            WriteLog(QStringLiteral("Error! Unable to initialize the output device, reason: ") + reason,
                     QStringLiteral("TzvEngine"));
            // Shown from the event loop: start-up (or the settings dialog) goes on meanwhile, and
            // the program can still be closed while the box is up.
            QTimer::singleShot(0, this, [reason] {
                ShowError(QStringLiteral("Unable to initialize Bass library, reason: %1").arg(reason));
            });
            return;
        }
    }
    // No output of this audio layer is emulated, so the emulation warning never applies.
    for (const auto& option : kDeviceOptions)
        audio::SetConfig(option.option, option.value);
    SetState(esReady);
    if (!track->FileName().isEmpty()) LoadTrack(*track, position, false);
}

// ---- Settings.

int TzvEngine::Volume() const {
    return int(audio::GetConfig(audio::kConfigGVolStream));
}

void TzvEngine::SetVolume(int volume) {
    if (!HasState(esReady)) return;
    audio::SetConfig(audio::kConfigGVolStream, uint32_t(std::clamp(volume, 0, 100)));
    PostToAll(ZM_VOLUMECHANGED, WPARAM(Volume()));
}

void TzvEngine::SetBackWards(bool on) {
    if (on == backWards_) return;
    backWards_ = on;
    TzvCustomStreamEngine* stream = Current();
    if (on && stream && stream->Info().SourceKind == TzvPlayingTrack::kSourceRadio) {
        ShowInfo(QStringLiteral(
            "Unable to reverse current track\n\nReverse playing radio streams is not supported"));
        return;
    }
    channels_->FreeOther();
    const int position = Position();
    std::unique_ptr<TzvTrack> track = TzvPlayingTrack::Instance().TrackCopy();
    LoadTrack(*track, position, false);
}

void TzvEngine::SetBufferLength(uint ms) {
    bufferLength_ = ms;
    audio::SetConfig(audio::kConfigBuffer, ms);
}

void TzvEngine::SetNetBuffer(uint ms) {
    netBuffer_ = ms;
    audio::SetConfig(audio::kConfigNetBuffer, ms);
}

void TzvEngine::SetNetPreBuf(uint percent) {
    netPreBuf_ = percent;
    audio::SetConfig(audio::kConfigNetPrebuf, percent);
}

void TzvEngine::SetNetTimeOut(uint ms) {
    netTimeOut_ = ms;
    audio::SetConfig(audio::kConfigNetTimeout, ms);
}

void TzvEngine::SetUseProxy(bool on) {
    useProxy_ = on;
    ApplyProxy();
}

void TzvEngine::SetProxyServer(const QString& text) {
    proxyServer_ = text;
    ApplyProxy();
}

void TzvEngine::SetProxyPort(const QString& text) {
    proxyPort_ = text;
    ApplyProxy();
}

void TzvEngine::SetProxyUser(const QString& text) {
    proxyUser_ = text;
    ApplyProxy();
}

void TzvEngine::SetProxyPassword(const QString& text) {
    proxyPassword_ = text;
    ApplyProxy();
    // Told when it is entered, not only when the settings are saved at the end.
    if (!IsConstructing() && !text.isEmpty() && !SecretStoreAvailable()) TellSessionOnly();
}

QString TzvEngine::ProxyText() const {
    QString text;
    if (!proxyUser_.isEmpty() && !proxyPassword_.isEmpty()) text = proxyUser_ + u':' + proxyPassword_ + u'@';
    if (!proxyServer_.isEmpty() && !proxyPort_.isEmpty()) text += proxyServer_ + u':' + proxyPort_;
    return text;
}

void TzvEngine::ApplyProxy() {
    // An empty text means a direct connection.
    audio::SetConfigText(audio::kConfigNetProxy, useProxy_ ? ProxyText() : QString());
}

void TzvEngine::SetSpeed(int percent) {
    speed_ = percent;
    TzvCustomStreamEngine* stream = Current();
    if (stream && stream->IsPlaying()) ApplySpeed(stream);
}

bool TzvEngine::LoadSettings() {
    const bool found = TZevoObject::LoadSettings();
    // A password left in the file by an older version is still read; the next save moves it
    // into the secret store (or drops it from the file when there is none).
    QString password;
    {
        auto settings = OpenSettings();
        settings->beginGroup(Section());
        if (settings->contains(kPasswordKey)) {
            password = settings->value(kPasswordKey).toString();
            plainPasswordFound_ = true;
        }
    }
    if (!plainPasswordFound_) password = ReadSecret(kSecretName).value_or(QString());
    if (!password.isEmpty()) SetProxyPassword(password);
    return found;
}

void TzvEngine::SaveSettings() {
    TZevoObject::SaveSettings();
    if (!SettingsSavingEnabled()) return;
    if (plainPasswordFound_) {
        auto settings = OpenSettings();
        settings->beginGroup(Section());
        settings->remove(kPasswordKey);
        settings->endGroup();
        settings->sync();
        plainPasswordFound_ = false;
    }
    const std::optional<QString> stored = ReadSecret(kSecretName);
    if (stored.value_or(QString()) == proxyPassword_) return;
    if (!WriteSecret(kSecretName, proxyPassword_) && !proxyPassword_.isEmpty()) TellSessionOnly();
}

void TzvEngine::Shutdown() {
    if (IsShutDown() || !HasState(esReady)) return;
    SetState(quint16(state_ | esShuttingDown));
    Close();
    // The encoder does not exist yet; there is nothing else to stop.
    TZevoObject::Shutdown();
}
