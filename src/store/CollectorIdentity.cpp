/*
 * Turns stored bytes into a collector identity and makes fresh ones, both in lower case, so equal
 * identities match as plain text.
 */
#include "store/CollectorIdentity.h"

#include "model/Text.h"
#include "model/UUIDText.h"

#include <QStringDecoder>
#include <QUuid>

namespace orvo {

std::optional<QString> parseCollectorIdentity(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(bytes);
    // Without this check, malformed bytes would pass on as replacement characters.
    if (decoder.hasError())
        return std::nullopt;
    const QString trimmed = text::trimmedWhitespaceAndNewlines(decoded);
    if (!isStandardUUIDText(trimmed))
        return std::nullopt;
    return trimmed.toLower();
}

QString newLowercaseUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace orvo
