#include "store/CollectorIdentity.h"

#include "model/Text.h"

#include <QStringDecoder>
#include <QUuid>

namespace orvo {

bool isStandardUUIDText(const QString& value)
{
    if (value.size() != 36)
        return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

std::optional<QString> parseCollectorIdentity(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(bytes);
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
