/*
 * Gives each preview failure case one fixed text, which the constructor passes to the base error.
 * Hashing uses the case alone, as equality does, so equal errors hash alike.
 */
#include "live/ORVOPreviewError.h"

#include <QHashFunctions>

namespace orvo {

ORVOPreviewError::ORVOPreviewError(Kind kind) : OrvoError(text(kind)), m_kind(kind)
{ }

QString ORVOPreviewError::text(Kind kind)
{
    switch (kind) {
    case Kind::invalidHost:
        return QStringLiteral("Invalid camera address");
    case Kind::connectionFailed:
        return QStringLiteral("Preview connection failed");
    case Kind::transportFailed:
        return QStringLiteral("Preview response was incomplete");
    case Kind::invalidLength:
        return QStringLiteral("Preview frame size was rejected");
    case Kind::invalidJPEG:
        return QStringLiteral("Preview frame was not a valid JPEG");
    }
    // Reaching this point is undefined behaviour, so a new case needs its text above.
    Q_UNREACHABLE();
}

size_t qHash(const ORVOPreviewError& error, size_t seed) noexcept
{
    return ::qHash(static_cast<int>(error.kind()), seed);
}

} // namespace orvo
