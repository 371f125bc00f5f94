#pragma once
// The stream-format table: a track's key (its extension with the dot, or the lower-case scheme
// of a URL) -> format name, the kind of stream engine that opens it, and whether the program
// leaves its tags alone. Stream engines themselves belong to the playback engine: it registers a
// factory per engine kind at start-up (RegisterEngine), so this table, the track record and the
// tag code can open files for information without depending on the engine.
//
// Thread-safe: the table is built once and never changes; factories are registered at start-up
// and read atomically.

#include "core/Errors_zv.h"

#include <QString>
#include <QStringView>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

class TzvTrack;

/// Raised by CheckSupported for a key the table does not know.
class EInvalidStreamEngine : public EZevoError {
public:
    using EZevoError::EZevoError;
};

/// The stream-engine classes of the table.
enum class TzvEngineKind { File, Radio, CD };
inline constexpr int kEngineKindCount = 3;

/// What the library and the tag code ask of a stream engine. The engine's stream engines
/// implement it; an implementation frees its channel in its destructor.
/// Thread: one object is used by one thread at a time.
class IzvStreamEngine {
public:
    virtual ~IzvStreamEngine() = default;
    /// Opens the file for information only (no playback, no DSP) and reads its stream
    /// information; false when the file cannot be opened (the engine logs why).
    virtual bool LoadForInfo(const QString& fileName) = 0;
    /// Length in whole seconds (rounded); 0 when unknown.
    virtual qint64 Length() const = 0;
    /// Average bit rate in kbit/s: file size / (125 x seconds), rounded; 0 when the length is 0.
    virtual int BitRate() const = 0;
    /// Sample rate in Hz.
    virtual int SampleRate() const = 0;
    /// Number of channels.
    virtual int ChannelCount() const = 0;
    /// File size in bytes.
    virtual qint64 FileSize() const = 0;
};

/// Makes a new stream engine of one kind; the caller owns it.
using TzvStreamEngineFactory = std::unique_ptr<IzvStreamEngine> (*)();

/// One record of the table.
struct TzvStreamFormat {
    QString Key;  ///< ".mp3", "http" (lower case)
    QString Name; ///< "MP3", "RADIO"
    TzvEngineKind Engine;
    bool TagsReadOnly;
};

class TzvStreamFormats {
public:
    /// The one table of the process.
    static TzvStreamFormats& Instance();

    /// The records in registration order.
    const std::vector<TzvStreamFormat>& Formats() const { return formats_; }
    /// The first record whose key equals key in lower case, or nullptr.
    const TzvStreamFormat* Lookup(QStringView key) const;

    /// The factory of key's stream engine; nullptr for an unknown key or while the engine has
    /// not registered that kind.
    TzvStreamEngineFactory FindEngineClass(QStringView key) const;
    /// The format name, or an empty text for an unknown key.
    QString FormatName(QStringView key) const;
    /// True when the table knows key.
    bool IsSupported(QStringView key) const { return Lookup(key) != nullptr; }
    /// The tags-read-only flag; true for a key the table does not know.
    bool TagsReadOnly(QStringView key) const;
    /// A new stream engine for key's format, or nullptr (unknown key, no engine registered).
    std::unique_ptr<IzvStreamEngine> CreateEngine(QStringView key) const;
    /// Does nothing when the table knows the track's key (FileExt). Otherwise logs
    /// "Error! Extension not supported: " + key (module "Helper") and throws
    /// EInvalidStreamEngine naming the file (without folder) and the key.
    void CheckSupported(const TzvTrack& track) const;

    /// Sets the factory for every record of kind (nullptr removes it). Called by the engine at
    /// start-up; later calls replace the factory.
    void RegisterEngine(TzvEngineKind kind, TzvStreamEngineFactory factory);

private:
    TzvStreamFormats();

    std::vector<TzvStreamFormat> formats_;
    std::array<std::atomic<TzvStreamEngineFactory>, kEngineKindCount> factories_{};
};

/// The key of a file name as the track record computes its FileExt: the text before the first
/// "://" in lower case for a URL, else the extension with its dot (case kept; empty when none).
QString StreamKeyOf(const QString& fileName);
