/*
 * Checks how decodePacket turns the bytes of one datagram into a LiveCameraPacket, or into no
 * value plus a PacketRejection that names the rule broken. A table takes the envelope rules one at
 * a time, among them the version, the type, the payload, the sender and the size limits. A second
 * test looks at the optional ordering keys, which must come through with their JSON type
 * unchanged, and at the choice of the camera ID.
 */
#include "live/LiveCameraPacket.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>

namespace orvo {
namespace {

// A status envelope of exactly `size` bytes, padded inside the payload.
QByteArray envelopeOfSize(qsizetype size)
{
    const QByteArray head = R"({"v":1,"type":"status","sender":"cam","payload":{"id":"cam","pad":")";
    const QByteArray tail = R"("}})";
    // The padding makes up whatever head and tail leave of `size`, so `size` must be at least
    // their combined length; below that the padding is empty and the result is longer than asked
    // for.
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

TEST(CameraPacketDecoding, EnvelopeRules)
{
    // Just 43 characters but 43 * 3 = 129 bytes, one more than the 128 accepted below, so the
    // limit has to be counted in UTF-8 bytes and not in characters.
    const QString threeByteSender43 = QString(43, QChar(0x20AC)); // 129 UTF-8 bytes
    const QString oneByteSender128 = QString(128, QLatin1Char('s'));
    struct Case {
        QByteArray bytes;
        std::optional<PacketRejection> rejection; // no value: decoded
        // The expected sender and type are compared for decoded rows alone; rejected rows leave
        // them at their defaults.
        QString sender = QString();
        QString type = QStringLiteral("status");
    };
    // The version must be a JSON number equal to 1, so 1.0 passes while true, "1" and 1.5 fail.
    // Types match in any letter case and come out in lower case, but a payload id must equal the
    // sender exactly: "CAM" does not match "cam". The last two rows sit on either side of the size
    // limit, 8192 bytes decoded and 8193 refused.
    const Case cases[] = {
        {R"({"v":1,"type":"status","sender":"cam","payload":{"id":"cam"}})", {}, "cam"},
        {R"({"v":1.0,"type":"announce","sender":"cam","payload":{}})", {}, "cam", "announce"},
        {R"({"v":1,"type":"STATUS","sender":"cam","payload":{}})", {}, "cam"},
        {R"({"v":1,"type":"AnNoUnCe","sender":"cam","payload":{}})", {}, "cam", "announce"},
        {R"({"v":true,"type":"status","sender":"cam","payload":{}})", PacketRejection::version},
        {R"({"v":"1","type":"status","sender":"cam","payload":{}})", PacketRejection::version},
        {R"({"v":2,"type":"status","sender":"cam","payload":{}})", PacketRejection::version},
        {R"({"v":1.5,"type":"status","sender":"cam","payload":{}})", PacketRejection::version},
        {R"({"type":"status","sender":"cam","payload":{}})", PacketRejection::version},
        {R"([{"v":1,"type":"status","sender":"cam","payload":{}}])", PacketRejection::notAnObject},
        {R"({"v":1,"type":"status","sender":"cam","payload":{})", PacketRejection::notAnObject},
        {"", PacketRejection::notAnObject},
        {R"({"v":1,"type":"command","sender":"cam","payload":{}})", PacketRejection::type},
        {R"({"v":1,"type":7,"sender":"cam","payload":{}})", PacketRejection::type},
        {R"({"v":1,"sender":"cam","payload":{}})", PacketRejection::type},
        {R"({"v":1,"type":"status","sender":"cam","payload":[]})", PacketRejection::payload},
        {R"({"v":1,"type":"status","sender":"cam"})", PacketRejection::payload},
        // The payload's id stands in for a missing or non-text sender.
        {R"({"v":1,"type":"status","payload":{"id":"from-id"}})", {}, "from-id"},
        {R"({"v":1,"type":"status","sender":42,"payload":{"id":"from-id"}})", {}, "from-id"},
        {R"({"v":1,"type":"status","sender":"cam","payload":{"id":7}})", {}, "cam"},
        {R"({"v":1,"type":"status","payload":{}})", PacketRejection::sender},
        {R"({"v":1,"type":"status","sender":"","payload":{}})", PacketRejection::sender},
        {R"({"v":1,"type":"status","sender":"cam","payload":{"id":"other"}})", PacketRejection::senderMismatch},
        {R"({"v":1,"type":"status","sender":"cam","payload":{"id":"CAM"}})", PacketRejection::senderMismatch},
        {QByteArray(R"({"v":1,"type":"status","sender":")") + oneByteSender128.toUtf8() + R"(","payload":{}})", {},
            oneByteSender128},
        {QByteArray(R"({"v":1,"type":"status","sender":")") + threeByteSender43.toUtf8() + R"(","payload":{}})",
            PacketRejection::sender},
        {envelopeOfSize(8192), {}, "cam"},
        {envelopeOfSize(8193), PacketRejection::tooLong},
    };
    for (const Case& c : cases) {
        PacketRejection rejection{};
        const std::optional<LiveCameraPacket> packet = decodePacket(c.bytes, &rejection);
        // Cut to 120 bytes so that the rows of 8 KB don't flood a failure message.
        const std::string label = c.bytes.left(120).toStdString();
        if (c.rejection) {
            EXPECT_FALSE(packet) << label;
            // The reason is written through the pointer, while the returned optional stays empty.
            EXPECT_EQ(rejection, *c.rejection) << label;
            continue;
        }
        // Stops the whole test on a wrongly rejected row, because the next lines dereference the
        // packet.
        ASSERT_TRUE(packet) << label << " rejected: " << describe(rejection);
        EXPECT_EQ(packet->sender, c.sender) << label;
        EXPECT_EQ(packet->type, c.type) << label;
    }
}

TEST(CameraPacketDecoding, KeepsTheOrderingKeysRawAndTheCameraID)
{
    const auto packet = decodePacket(
        R"({"v":1,"type":"status","sender":"cam","sessionId":null,"seq":"7","payload":{"id":"cam","name":"A"}})");
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->hasSessionID());
    // An explicit null counts as present: hasSessionID() is true and the value is null. The second
    // packet below has no such key and reports false.
    EXPECT_TRUE(packet->sessionID->isNull());
    EXPECT_TRUE(packet->hasSequence());
    // The sequence was sent as text and must stay text; decoding does not turn "7" into a number.
    EXPECT_EQ(packet->sequence->toString(), "7");
    EXPECT_FALSE(packet->hasSentMs());
    EXPECT_EQ(packet->payload.value("name").toString(), "A");
    EXPECT_EQ(packet->cameraID(), "cam");

    const auto withoutID = decodePacket(R"({"v":1,"type":"status","sender":"cam","sentMs":12,"payload":{}})");
    ASSERT_TRUE(withoutID);
    // With no id in the payload, the camera ID falls back to the sender.
    EXPECT_EQ(withoutID->cameraID(), "cam");
    EXPECT_EQ(withoutID->sentMs->toInteger(), 12);
    EXPECT_FALSE(withoutID->hasSessionID());
}

} // namespace
} // namespace orvo
