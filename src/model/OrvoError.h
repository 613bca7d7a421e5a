#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace orvo {

// Base of every error the system throws. What reaches the user is
// description(); what() is the same text in UTF-8 for logs and gtest.
class OrvoError : public std::exception {
public:
    explicit OrvoError(QString message);

    const QString& description() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // True for failures of the link to a phone (transport errors and
    // protocol violations): such a failure ends that phone's session.
    virtual bool isTransportOrProtocolFailure() const noexcept { return false; }

private:
    QString m_message;
    QByteArray m_utf8;
};

// What the user is shown for any error: our own errors' description, the
// library's text for anything else.
QString userFacingDescription(const std::exception& error);

// A file-system operation failed; the message carries strerror(errno) text.
class FileSystemError : public OrvoError {
public:
    using OrvoError::OrvoError;
    // "<what>: <strerror(errnum)>"
    static FileSystemError fromErrno(const QString& what, int errnum);
};

// A document could not be decoded: not JSON, not an object at the top level,
// or a value that breaks the document rules. The message names the JSON path
// of the first violation, never the offending value.
class JsonDecodeError : public OrvoError {
public:
    using OrvoError::OrvoError;
};

// A document could not be encoded (a non-finite number).
class JsonEncodeError : public OrvoError {
public:
    using OrvoError::OrvoError;
};

} // namespace orvo
