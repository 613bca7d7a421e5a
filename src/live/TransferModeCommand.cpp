/*
 * Builds the JSON bytes that ask a camera for Transfer Mode, along with the request id and the
 * display name they carry. transferModeRequestData checks its texts and does not repair them: a
 * name over 32 characters is refused there, so a raw name goes through collectorNameForRequest
 * first, which cuts it and replaces an empty one.
 */
#include "live/TransferModeCommand.h"

#include "model/Text.h"
#include "model/UUIDText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace orvo {

QString newTransferRequestID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString normalizedCollectorName(const QString& name)
{
    // simplified() splits at exactly the whitespace and line-break characters
    // (QChar::isSpace) and joins the pieces with single spaces.
    const QString collapsed = name.simplified();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, collapsed);
    qsizetype characters = 0;
    qsizetype end = 0;
    // `characters` counts graphemes while `end` is an index in UTF-16 units, so an emoji of two
    // units counts once but moves `end` by 2. An empty name has no next boundary and leaves `end`
    // at 0.
    while (characters < maximumCollectorNameCharacters) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
        ++characters;
    }
    return collapsed.left(end);
}

QString collectorNameForRequest(const QString& name)
{
    const QString normalized = normalizedCollectorName(name);
    return normalized.isEmpty() ? QStringLiteral("Orvo Mac") : normalized;
}

std::optional<QByteArray> transferModeRequestData(
    const QString& sender, const QString& target, const QString& requestID, const QString& collectorName, qint64 sentMs)
{
    if (!isStandardUUIDText(sender))
        return std::nullopt;
    // This limit and the request id's are in UTF-8 bytes, unlike the name's: 64 letters of two
    // bytes each already fill the 128 bytes of a target.
    const qsizetype targetBytes = text::utf8Length(target);
    if (targetBytes < 1 || targetBytes > maximumTransferTargetBytes)
        return std::nullopt;
    const qsizetype requestBytes = text::utf8Length(requestID);
    if (requestBytes < 1 || requestBytes > maximumTransferRequestIDBytes)
        return std::nullopt;
    const qsizetype nameCharacters = text::graphemeCount(collectorName);
    if (nameCharacters < 1 || nameCharacters > maximumCollectorNameCharacters)
        return std::nullopt;
    // A lone surrogate would be written as U+FFFD and name another camera.
    if (!target.isValidUtf16() || !requestID.isValidUtf16() || !collectorName.isValidUtf16())
        return std::nullopt;

    const QJsonObject payload{
        {QStringLiteral("action"), QStringLiteral("REQUEST_TRANSFER_MODE")},
        {QStringLiteral("target"), target},
        {QStringLiteral("requestId"), requestID},
        {QStringLiteral("collectorName"), collectorName},
    };
    const QJsonObject command{
        {QStringLiteral("v"), 1},
        {QStringLiteral("type"), QStringLiteral("command")},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("sentMs"), sentMs},
        {QStringLiteral("payload"), payload},
    };
    // QJsonObject keeps its keys sorted, so the bytes run payload, sender, sentMs, type, v, and
    // not in the order written above.
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

} // namespace orvo
