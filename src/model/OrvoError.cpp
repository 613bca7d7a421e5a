/*
 * Builds error messages and picks the text shown for an exception.
 */
#include "model/OrvoError.h"

#include <cstring>

namespace orvo {

// The UTF-8 copy is taken from m_message, as message is already moved from; m_message must stay
// declared first.
OrvoError::OrvoError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{ }

QString userFacingDescription(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const OrvoError*>(&error))
        return own->description();
    return QString::fromLocal8Bit(error.what());
}

FileSystemError FileSystemError::fromErrno(const QString& what, int errnum)
{
    return FileSystemError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnum)));
}

} // namespace orvo
