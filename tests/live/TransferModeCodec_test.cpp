/*
 * Checks the parts of the Transfer Mode exchange that need no network: building the command
 * datagram, tidying the collector's name, decoding a reply datagram and deciding what a decoded
 * reply means for a waiting request. Most tests run a table of named cases through one function
 * and print the case name on failure. Reply cases start from one valid pending reply and change a
 * part of it, so a refusal points at that part. Decoding judges form only; matching receives the
 * sender, host and payload already separated.
 */
#include "live/TransferModeCommand.h"
#include "live/TransferModeMessages.h"
#include "live/TransferModeReply.h"
#include "live/TransferModeReplyMatch.h"
#include "model/UUIDText.h"

#include "support/Printing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace orvo;

namespace {

// The collector id is in lower case and the request id in upper case. Both are compared exactly
// further down, so the builder has to pass them through with their case unchanged.
const QString kCollector = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
const QString kRequest = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");

// QString's own fill constructor repeats a single QChar; a flag takes four UTF-16 units and needs
// this loop.
QString repeated(const QString& piece, int count)
{
    QString result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes here, whatever the order of
// insertion.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The decoder needs all four keys: the cases below remove each in turn and expect a refusal.
QJsonObject replyEnvelope(const QJsonObject& payload)
{
    return QJsonObject{{"v", 1}, {"type", "command"}, {"sender", "cam-A"}, {"payload", payload}};
}

QJsonObject pendingPayload()
{
    return QJsonObject{{"action", "TRANSFER_MODE_PENDING"}, {"requestId", kRequest}};
}

} // namespace

namespace orvo {
// googletest finds this overload by argument-dependent lookup, which is why it sits in namespace
// orvo. A declined outcome prints as "Transfer Mode was declined." failure ends.
void PrintTo(const TransferModeReplyOutcome& outcome, std::ostream* out)
{
    *out << '"' << outcome.message.toStdString() << '"' << (outcome.isFailure ? " failure" : "")
         << (outcome.endsRequest ? " ends" : " waits");
}
} // namespace orvo

TEST(TransferModeCommand, CompactObjectWithTheFourPayloadStrings)
{
    // An accented letter and a character outside the 16-bit range, so that the payload comparison
    // also covers the way through UTF-8 and back.
    const QString name = QStringLiteral("Edit Bay \u00e9\U0001F3AC");
    const auto bytes = transferModeRequestData(kCollector, QStringLiteral("cam-\u00c5"), kRequest, name, 1712345678901);
    ASSERT_TRUE(bytes);
    // Compact: what Qt writes without insignificant whitespace, nothing more.
    EXPECT_EQ(*bytes, compact(QJsonDocument::fromJson(*bytes).object()));
    EXPECT_FALSE(bytes->contains('\n'));
    // Searched in the raw bytes, because once parsed, a number written with an exponent or as 1.0
    // would compare equal.
    EXPECT_TRUE(bytes->contains("\"sentMs\":1712345678901")) << bytes->constData();
    EXPECT_TRUE(bytes->contains("\"v\":1")) << bytes->constData();

    const QJsonObject command = QJsonDocument::fromJson(*bytes).object();
    // keys() is sorted and complete, so an unexpected extra key fails here too.
    EXPECT_EQ(command.keys(), (QStringList{"payload", "sender", "sentMs", "type", "v"}));
    EXPECT_EQ(command.value("type").toString(), "command");
    EXPECT_EQ(command.value("sender").toString(), kCollector);
    const QJsonObject payload = command.value("payload").toObject();
    EXPECT_EQ(payload,
        (QJsonObject{{"action", "REQUEST_TRANSFER_MODE"}, {"target", QStringLiteral("cam-\u00c5")},
            {"requestId", kRequest}, {"collectorName", name}}));

    // sentMs stays exact beyond the doubles' integer range.
    const auto late = transferModeRequestData(kCollector, "cam", kRequest, "Mac", 9007199254740993);
    ASSERT_TRUE(late);
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A detour through
    // double would write 9007199254740992.
    EXPECT_TRUE(late->contains("\"sentMs\":9007199254740993")) << late->constData();
}

TEST(TransferModeCommand, RefusesArgumentsOutsideTheirRules)
{
    // 0xD83C is a high surrogate and no low surrogate follows it, so this text has no valid UTF-8
    // form.
    const QString loneSurrogate = QString(QChar(0xD83C)) + QStringLiteral("cam");
    struct Case {
        const char* name;
        QString sender;
        QString target;
        QString requestID;
        QString collectorName;
        // Whether a datagram comes back at all; its contents are checked in the test above.
        bool built;
    };
    // Each refused row breaks one rule and keeps the other arguments valid. The target limit
    // counts UTF-8 bytes: a euro sign takes 3, so 42 of them plus "ab" make 128 and 43 make 129,
    // although the second text has fewer UTF-16 units. The name limit counts visible characters:
    // 32 flags pass although they fill 128 UTF-16 units.
    const Case cases[] = {
        {"valid", kCollector, "cam", kRequest, "Mac", true},
        {"upper-case sender", kCollector.toUpper(), "cam", kRequest, "Mac", true},
        {"sender not a UUID", "collector", "cam", kRequest, "Mac", false},
        {"sender in braces", "{" + kCollector + "}", "cam", kRequest, "Mac", false},
        {"sender with a blank", kCollector + " ", "cam", kRequest, "Mac", false},
        {"sender without hyphens", QString(kCollector).remove('-'), "cam", kRequest, "Mac", false},
        {"sender with a non-hex digit", QString(kCollector).replace(0, 1, "g"), "cam", kRequest, "Mac", false},
        {"sender with a full-width digit", QString(kCollector).replace(0, 1, QChar(0xFF13)), "cam", kRequest, "Mac",
            false},
        {"empty target", kCollector, "", kRequest, "Mac", false},
        {"target of 128 bytes", kCollector, repeated("\u20ac", 42) + "ab", kRequest, "Mac", true},
        {"target of 129 bytes", kCollector, repeated("\u20ac", 43), kRequest, "Mac", false},
        {"target not valid Unicode", kCollector, loneSurrogate, kRequest, "Mac", false},
        {"empty request id", kCollector, "cam", "", "Mac", false},
        {"request id of 64 bytes", kCollector, "cam", QString(64, 'r'), "Mac", true},
        {"request id of 65 bytes", kCollector, "cam", QString(65, 'r'), "Mac", false},
        {"empty name", kCollector, "cam", kRequest, "", false},
        {"name of 32 characters", kCollector, "cam", kRequest, repeated("\U0001F1E9\U0001F1EA", 32), true},
        {"name of 33 characters", kCollector, "cam", kRequest, QString(33, 'n'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transferModeRequestData(c.sender, c.target, c.requestID, c.collectorName, 1).has_value(), c.built)
            << c.name;
}

TEST(TransferModeCommand, CollectorNameCollapsedAndCutByCharacters)
{
    // Leaves room for exactly one more character, so the cases using it show what counts as one: a
    // letter with its accent, an emoji or a whole flag of four UTF-16 units.
    const QString a31(31, 'a');
    struct Case {
        const char* name;
        QString input;
        QString normalized;
    };
    // Blanks are collapsed before the cut. In the "cut counts" case 16 x, one space and 20 y make
    // 37 characters, and 32 remain: 16 + 1 + 15. Cutting the raw text first would spend 5 places
    // on blanks and leave only 11 y.
    const Case cases[] = {
        {"blanks and a newline", "  Edit \t Bay\n  Mac  ", "Edit Bay Mac"},
        {"non-breaking and ideographic spaces", "Edit\u00a0Bay\u3000Mac", "Edit Bay Mac"},
        {"only blanks", " \t\r\n ", ""},
        {"empty", "", ""},
        {"40 characters", QString(40, 'x'), QString(32, 'x')},
        {"cut counts after collapsing", "  " + QString(16, 'x') + "   " + QString(20, 'y'),
            QString(16, 'x') + " " + QString(15, 'y')},
        {"a combining accent stays with its letter", a31 + "e\u0301" + "b", a31 + "e\u0301"},
        {"never inside a surrogate pair", a31 + "\U0001F600\U0001F600", a31 + "\U0001F600"},
        {"a flag is one character", a31 + "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", a31 + "\U0001F1E9\U0001F1EA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizedCollectorName(c.input), c.normalized) << c.name;
        // A name with nothing left becomes "Orvo Mac", because the command builder refuses an
        // empty collector name.
        EXPECT_EQ(collectorNameForRequest(c.input), c.normalized.isEmpty() ? "Orvo Mac" : c.normalized) << c.name;
        // Whatever the user's name, a command can be built with its form.
        EXPECT_TRUE(transferModeRequestData(kCollector, "cam", kRequest, collectorNameForRequest(c.input), 1))
            << c.name;
    }
}

TEST(TransferModeCommand, RequestIDsAreFreshUpperCaseUUIDText)
{
    const QString first = newTransferRequestID();
    const QString second = newTransferRequestID();
    EXPECT_TRUE(isStandardUUIDText(first)) << first.toStdString();
    EXPECT_EQ(first, first.toUpper());
    // Replies are tied to their request by this id, so two calls must not give the same one.
    EXPECT_NE(first, second);
}

TEST(TransferModeReply, DecoderAcceptsOnlyTheReplyForm)
{
    QJsonObject padded = replyEnvelope(pendingPayload());
    padded.insert("padding", "");
    // Measured with an empty padding string in place, so the key and its quotes are already
    // counted. Each ASCII letter then adds exactly one byte, and the difference to 8192 is the
    // number of letters to insert.
    const qsizetype padding = 8192 - compact(padded).size();
    padded.insert("padding", QString(padding, 'p'));
    const QByteArray exactLimit = compact(padded);
    ASSERT_EQ(exactLimit.size(), 8192);
    // One letter more and otherwise the same, so that only the size can cause the refusal.
    padded.insert("padding", QString(padding + 1, 'p'));
    const QByteArray overLimit = compact(padded);

    // insert() replaces the value of an existing key. Each call starts from a new valid envelope,
    // so changes do not pile up between cases.
    auto with = [](const QString& key, const QJsonValue& value) {
        QJsonObject envelope = replyEnvelope(pendingPayload());
        envelope.insert(key, value);
        return compact(envelope);
    };
    auto withPayload = [](const QString& key, const QJsonValue& value) {
        QJsonObject payload = pendingPayload();
        // An undefined value stands for leaving the key out, which is how the "action missing"
        // case is written.
        if (value.isUndefined())
            payload.remove(key);
        else
            payload.insert(key, value);
        return compact(replyEnvelope(payload));
    };
    auto without = [](const QString& key) {
        QJsonObject envelope = replyEnvelope(pendingPayload());
        envelope.remove(key);
        return compact(envelope);
    };

    struct Case {
        const char* name;
        QByteArray datagram;
        bool reply;
    };
    // The type is compared without regard to case, the action exactly. v has to be the number 1:
    // 1.0 parses to the same value and passes, while true and "1" do not. The sender limit counts
    // UTF-8 bytes, as for the command's target.
    const Case cases[] = {
        {"pending", compact(replyEnvelope(pendingPayload())), true},
        {"ack with extra keys", withPayload("action", "TRANSFER_MODE_ACK"), true},
        {"type in capitals", with("type", "COMMAND"), true},
        {"type in mixed case", with("type", "Command"), true},
        {"v written 1.0", QByteArray(compact(replyEnvelope(pendingPayload()))).replace("\"v\":1", "\"v\":1.0"), true},
        {"exactly 8,192 bytes", exactLimit, true},
        {"8,193 bytes", overLimit, false},
        {"type status", with("type", "status"), false},
        {"type missing", without("type"), false},
        {"v true", with("v", true), false},
        {"v as text", with("v", "1"), false},
        {"v 2", with("v", 2), false},
        {"v 1.5", with("v", 1.5), false},
        {"v missing", without("v"), false},
        {"sender missing", without("sender"), false},
        {"sender a number", with("sender", 7), false},
        {"sender empty", with("sender", ""), false},
        {"sender of 128 bytes", with("sender", repeated("\u20ac", 42) + "ab"), true},
        {"sender of 129 bytes", with("sender", repeated("\u20ac", 43)), false},
        {"payload an array", with("payload", QJsonArray()), false},
        {"payload missing", without("payload"), false},
        {"action in lower case", withPayload("action", "transfer_mode_ack"), false},
        {"action of a command", withPayload("action", "REQUEST_TRANSFER_MODE"), false},
        {"action missing", withPayload("action", QJsonValue::Undefined), false},
        {"request id of 64 bytes", withPayload("requestId", QString(64, 'r')), true},
        {"request id of 65 bytes", withPayload("requestId", QString(65, 'r')), false},
        {"request id empty", withPayload("requestId", ""), false},
        {"request id a number", withPayload("requestId", 5), false},
        {"top-level array", "[{\"v\":1}]", false},
        {"not JSON", "\x03\x00\x00\x00", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const auto reply = decodeTransferModeResponse(c.datagram);
        EXPECT_EQ(reply.has_value(), c.reply) << c.name;
        // Checks the contents only where a reply was both expected and returned. A mismatch has
        // been reported above, and an empty optional must not be dereferenced.
        if (reply && c.reply) {
            EXPECT_EQ(reply->sender, QJsonDocument::fromJson(c.datagram).object().value("sender").toString()) << c.name;
            EXPECT_EQ(reply->payload, QJsonDocument::fromJson(c.datagram).object().value("payload").toObject())
                << c.name;
        }
    }
}

TEST(TransferModeReply, MatchingAndOutcome)
{
    // In order: the camera's id, its display name, its address and this collector's id. The id and
    // address decide the match; the name appears in the message.
    const PendingTransferRequest request{"cam-\u00c5", "Camera A", "127.0.0.5", kCollector};
    // Starts from an acknowledgement without an accepted key and applies the entries on top. With
    // no entries it is therefore a refusal.
    auto payload = [](std::initializer_list<std::pair<QString, QJsonValue>> entries) {
        QJsonObject object{{"action", "TRANSFER_MODE_ACK"}, {"requestId", kRequest}};
        for (const auto& [key, value] : entries) {
            if (value.isUndefined())
                object.remove(key);
            else
                object.insert(key, value);
        }
        return object;
    };
    const auto pending = payload({{"action", "TRANSFER_MODE_PENDING"}});
    // The two flags are failure and end of the request. A pending reply leaves the request
    // waiting; approval and refusal both end it.
    const TransferModeReplyOutcome awaiting{"Approve the request on Camera A within 30 seconds.", false, false};
    const TransferModeReplyOutcome approved{"Approved \u2014 waiting for secure Transfer Mode.", false, true};
    const TransferModeReplyOutcome declined{"Transfer Mode was declined.", true, true};

    struct Case {
        const char* name;
        QString sender;
        QString host;
        QJsonObject payload;
        // Empty means the reply does not belong to this request and is ignored, which is not the
        // same as declined.
        std::optional<TransferModeReplyOutcome> outcome;
    };
    // Only the JSON value true approves. Senders match across Unicode normal forms: U+00C5 equals
    // A followed by U+030A. A target that is text must name this collector, while a missing one or
    // a number passes. The error text counts only in a refusal, and the standard sentence replaces
    // it when trimming leaves nothing.
    const Case cases[] = {
        {"pending", "cam-\u00c5", "127.0.0.5", pending, awaiting},
        {"sender in another normal form", "cam-A\u030a", "127.0.0.5", pending, awaiting},
        {"another sender", "cam-B", "127.0.0.5", pending, std::nullopt},
        {"another address", "cam-\u00c5", "127.0.0.6", pending, std::nullopt},
        {"target names this collector", "cam-\u00c5", "127.0.0.5",
            payload({{"accepted", true}, {"target", kCollector}}), approved},
        {"target names another collector", "cam-\u00c5", "127.0.0.5",
            payload({{"accepted", true}, {"target", "2c0f8a5e-1111-4a3b-8c2d-000000000000"}}), std::nullopt},
        {"target not a string passes", "cam-\u00c5", "127.0.0.5", payload({{"accepted", true}, {"target", 5}}),
            approved},
        {"accepted true with an error text", "cam-\u00c5", "127.0.0.5",
            payload({{"accepted", true}, {"error", "ignored"}}), approved},
        {"accepted 1", "cam-\u00c5", "127.0.0.5", payload({{"accepted", 1}}), declined},
        {"accepted as the word true", "cam-\u00c5", "127.0.0.5", payload({{"accepted", "true"}}), declined},
        {"accepted false", "cam-\u00c5", "127.0.0.5", payload({{"accepted", false}}), declined},
        {"no accepted key", "cam-\u00c5", "127.0.0.5", payload({}), declined},
        {"error of blanks only", "cam-\u00c5", "127.0.0.5", payload({{"accepted", false}, {"error", " \t\n "}}),
            declined},
        {"error not a string", "cam-\u00c5", "127.0.0.5", payload({{"error", 3}}), declined},
        {"error text trimmed", "cam-\u00c5", "127.0.0.5", payload({{"error", "  Busy recording.\n"}}),
            TransferModeReplyOutcome{"Busy recording.", true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchTransferModeReply(request, c.sender, c.host, c.payload), c.outcome) << c.name;
}
