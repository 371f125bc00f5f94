#pragma once
// The errors of ID3v2 reading and writing. Each carries the text shown to the user; every text
// names the file. The tag facade shows them in an error box.

#include "core/Errors_zv.h"

/// The base of the four ID3v2 errors.
class EID3V2Error : public EZevoError {
public:
    using EZevoError::EZevoError;
};

/// The file could not be opened for reading.
class EV2ReadFailOpen : public EID3V2Error {
public:
    explicit EV2ReadFailOpen(const QString& fileName)
        : EID3V2Error(QStringLiteral("Unable to read the ID3V2x tags (%1)\r\n\r\nThe file couldn't be opened for "
                                     "reading\r\n\r\nMake sure that the file isn't opened in another "
                                     "application\r\nCheck if the file exists and is valid (Size > 0Kb)\r\nCheck "
                                     "that the file isn't located on a network drive that's suddenly unreachable")
                          .arg(fileName)) {}
};

/// The file opened but its tag could not be read (too short for its header or its tag).
class EV2TagUnreadable : public EID3V2Error {
public:
    explicit EV2TagUnreadable(const QString& fileName)
        : EID3V2Error(QStringLiteral("Unable to read the ID3V2x tags (%1)\r\nThe file was opened correctly but "
                                     "became suddenly unareadable\r\nPerhaps the file is damaged or is not a valid "
                                     "MP3-file...?")
                          .arg(fileName)) {}
};

/// The file could not be written (opened, made writable, replaced).
class EV2WriteFailOpen : public EID3V2Error {
public:
    using EID3V2Error::EID3V2Error;

    /// The file could not be opened for writing.
    static EV2WriteFailOpen CannotOpen(const QString& fileName) {
        return EV2WriteFailOpen(
            QStringLiteral("Unable to write the ID3V2x tags (%1)\r\n\r\nMake sure that the file isn't opened in "
                           "another application\r\nCheck if the file exists and is valid (Size > 0Kb)\r\nCheck "
                           "that the file isn't located on a network drive that's suddenly unreachable")
                .arg(fileName));
    }
    /// The file is read-only and could not be made writable.
    static EV2WriteFailOpen ReadOnly(const QString& fileName, const QString& systemError) {
        return EV2WriteFailOpen(QStringLiteral("Unable to write the ID3V2x tags (%1)\r\n\r\nThe file is read-only. "
                                               "Trying to make it writeable failed.\r\nThe system "
                                               "returned error: %2")
                                    .arg(fileName, systemError));
    }
    /// The new file could not be created beside the old one.
    static EV2WriteFailOpen NoBackup(const QString& fileName, const QString& systemError) {
        return EV2WriteFailOpen(QStringLiteral("Unable to write the ID3V2x tags (%1)\r\n\r\nCould not create backup "
                                               "(by renaming the file)\r\nThe system returned error: %2")
                                    .arg(fileName, systemError));
    }
    /// Writing the new file failed (for example a full disk); the old file is unchanged.
    static EV2WriteFailOpen WriteFailed(const QString& fileName, const QString& systemError) {
        return EV2WriteFailOpen(QStringLiteral("Unable to write the ID3V2x tags (%1)\r\n\r\nWriting the new file "
                                               "failed; the original file was left unchanged.\r\nThe system "
                                               "returned error: %2")
                                    .arg(fileName, systemError));
    }
};

/// The tag image came out with a length other than planned (a fault of the writer).
class EV2InternalError : public EID3V2Error {
public:
    explicit EV2InternalError(const QString& fileName)
        : EID3V2Error(QStringLiteral("Unable to write the ID3V2x tags (%1)\r\n\r\nBuilding the TagHeader resulted "
                                     "in a checksum error\r\nPlease report it when this error occurs")
                          .arg(fileName)) {}
};
