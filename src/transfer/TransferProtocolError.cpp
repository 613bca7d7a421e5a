/*
 * Builds the two kinds of transfer error: the factories call the private constructor, so an error
 * has either a message or a status code, with the other left empty or zero.
 */
#include "transfer/TransferProtocolError.h"

namespace orvo {

TransferProtocolError::TransferProtocolError(Kind kind, QString description, QString invalidMessage, int statusCode)
    : OrvoError(std::move(description)), m_kind(kind), m_invalidMessage(std::move(invalidMessage)),
      m_statusCode(statusCode)
{ }

TransferProtocolError TransferProtocolError::invalid(const QString& message)
{
    // The text goes in twice, as the base's description and as message().
    return TransferProtocolError(Kind::invalid, message, message, 0);
}

TransferProtocolError TransferProtocolError::http(int statusCode)
{
    // For 404 the description reads "Transfer server returned HTTP 404."
    return TransferProtocolError(Kind::http,
        QStringLiteral("Transfer server returned HTTP ") + QString::number(statusCode) + QLatin1Char('.'), QString(),
        statusCode);
}

} // namespace orvo
