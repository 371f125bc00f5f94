#pragma once
// The base of the program's own exceptions. The message is the user-facing text.

#include <QString>
#include <stdexcept>

class EZevoError : public std::runtime_error {
public:
    explicit EZevoError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const noexcept { return message_; }

private:
    QString message_;
};

/// The silent kind: raised to end work without showing anything.
class EAbort : public EZevoError {
public:
    EAbort() : EZevoError(QStringLiteral("Operation aborted")) {}
};

/// A read past the end of a stream or of data the stream cannot hold.
class EStreamReadError : public EZevoError {
public:
    using EZevoError::EZevoError;
};

/// A file or device that could not be read or written.
class EInOutError : public EZevoError {
public:
    using EZevoError::EZevoError;
};

/// The text of any exception, for logs and error boxes.
inline QString ExceptionText(const std::exception& e) {
    if (auto* z = dynamic_cast<const EZevoError*>(&e)) return z->Message();
    return QString::fromLocal8Bit(e.what());
}
