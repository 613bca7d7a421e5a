#include "model/OrvoError.h"

#include <cstring>

namespace orvo {

OrvoError::OrvoError(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

FileSystemError FileSystemError::fromErrno(const QString& what, int errnum)
{
    return FileSystemError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnum)));
}

} // namespace orvo
