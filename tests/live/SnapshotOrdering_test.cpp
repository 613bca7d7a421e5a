#include "live/SnapshotOrdering.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace orvo {
namespace {

constexpr const char* sessionS = "0b6b5c1e-8f2a-4c3d-9e4f-5a6b7c8d9e0f";
constexpr const char* sessionT = "7d1e2f30-4a5b-4c6d-8e7f-901a2b3c4d5e";

// A packet of camera "cam" with the given ordering keys, written as the JSON
// members of its envelope (e.g. R"("sessionId":"...","seq":3)").
LiveCameraPacket packet(const QString& orderingKeys, const QString& camera = QStringLiteral("cam"))
{
    const QString text = QStringLiteral(R"({"v":1,"type":"status","sender":"%1","payload":{"id":"%1"}%2%3})")
                             .arg(camera, orderingKeys.isEmpty() ? QString() : QStringLiteral(","), orderingKeys);
    const auto decoded = decodePacket(text.toUtf8());
    EXPECT_TRUE(decoded) << text.toStdString();
    return decoded.value_or(LiveCameraPacket{});
}

QString session(const char* id, const QString& seq)
{
    return QStringLiteral(R"("sessionId":"%1","seq":%2)").arg(QLatin1String(id), seq);
}

TEST(SnapshotOrdering, SequenceAndSessionIDRules)
{
    struct Case {
        QString keys;
        bool accepted;
    };
    // One record, judged in this order over UDP (both permissions).
    const Case steps[] = {
        {session(sessionS, "5"), true},
        {session(sessionS, "5"), false},
        {session(sessionS, "4"), false},
        {session(sessionS, "6"), true},
        {session(sessionS, "7.0"), true},
        {QString(session(sessionS, "8")).replace("0b6b5c1e", "0B6B5C1E"), true},
        {session(sessionS, "8.5"), false},
        {session(sessionS, "-1"), false},
        {session(sessionS, "true"), false},
        {session(sessionS, "\"9\""), false},
        {session(sessionS, "9007199254740992"), false},
        {QStringLiteral(R"("sessionId":"%1")").arg(sessionS), false},
        {QStringLiteral(R"("sessionId":null,"seq":9)"), false},
        {QStringLiteral(R"("sessionId":7,"seq":9)"), false},
        {QStringLiteral(R"("sessionId":"{0b6b5c1e-8f2a-4c3d-9e4f-5a6b7c8d9e0f}","seq":9)"), false},
        {QStringLiteral(R"("sessionId":"0b6b5c1e-8f2a-4c3d-9e4f-5a6b7c8d9e0","seq":9)"), false},
        {QStringLiteral(R"("sessionId":"0b6b5c1e-8f2a-4c3d-9e4f-5a6b7c8d9e0ff","seq":9)"), false},
        {QStringLiteral(R"("sessionId":"0b6b5c1e8f2a4c3d9e4f5a6b7c8d9e0f0000","seq":9)"), false},
        {QStringLiteral(R"("sessionId":"0b6b5c1e-8f2a-4c3d-9e4f-5a6b7c8d9e0g","seq":9)"), false},
        // Held to the session scheme from now on.
        {QStringLiteral(R"("sentMs":99999999)"), false},
        {QString(), false},
        {QStringLiteral(R"("seq":100)"), false},
        {session(sessionS, "9007199254740991"), true},
        // A new session takes over at any sequence; the old one never returns.
        {session(sessionT, "0"), true},
        {session(sessionS, "9007199254740991"), false},
        {session(sessionT, "1"), true},
    };
    PeerSnapshotOrder order;
    double now = 1000;
    for (const Case& step : steps) {
        EXPECT_EQ(order.accept(packet(step.keys), now, true, true), step.accepted) << step.keys.toStdString();
        now += 10;
    }
    EXPECT_EQ(order.session, QString(sessionT));
    EXPECT_EQ(order.highest, 1);
    EXPECT_EQ(order.retiredOrder, QList<QString>{sessionS});
}

TEST(SnapshotOrdering, DecisionTableWithAndWithoutPermissions)
{
    // A camera in session S with highest sequence 10, judged by UDP (both
    // permissions) and by a probe whose camera has an older UDP record (none).
    struct Case {
        QString keys;
        bool udp;
        bool probe;
    };
    const QString retiredSession = QStringLiteral("11111111-2222-4333-8444-555555555555");
    const Case cases[] = {
        {session(sessionS, "11"), true, true},
        {session(sessionS, "10"), false, false},
        {session(sessionT, "0"), true, false},
        {session(retiredSession.toLatin1().constData(), "50"), false, false},
        {QStringLiteral(R"("sentMs":5)"), false, false},
        {QString(), false, false},
        {QStringLiteral(R"("sessionId":"%1")").arg(sessionS), false, false},
    };
    for (const bool permissions : {true, false}) {
        for (const Case& c : cases) {
            PeerSnapshotOrder order;
            ASSERT_TRUE(order.accept(packet(session(retiredSession.toLatin1().constData(), "0")), 0, true, true));
            ASSERT_TRUE(order.accept(packet(session(sessionS, "10")), 0, true, true));
            EXPECT_EQ(order.accept(packet(c.keys), 1, permissions, permissions), permissions ? c.udp : c.probe)
                << c.keys.toStdString() << (permissions ? " (udp)" : " (probe)");
        }
    }
    // Without any session yet, a probe without permissions cannot start one.
    PeerSnapshotOrder fresh;
    EXPECT_FALSE(fresh.accept(packet(session(sessionS, "1")), 0, false, false));
    EXPECT_TRUE(fresh.accept(packet(session(sessionS, "1")), 0, true, true));
}

TEST(SnapshotOrdering, RemembersSixteenRetiredSessions)
{
    QStringList sessions;
    for (int i = 0; i < 18; ++i)
        sessions.append(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
    PeerSnapshotOrder order;
    for (const QString& s : sessions)
        ASSERT_TRUE(order.accept(packet(session(s.toLatin1().constData(), "0")), 0, true, true));
    // 17 sessions retired so far: the first one is forgotten, the second still
    // remembered.
    EXPECT_EQ(order.retired.size(), 16);
    EXPECT_EQ(order.retiredOrder.size(), 16);
    EXPECT_FALSE(order.accept(packet(session(sessions[1].toLatin1().constData(), "100")), 0, true, true));
    EXPECT_TRUE(order.accept(packet(session(sessions[0].toLatin1().constData(), "0")), 0, true, true));
}

TEST(SnapshotOrdering, LegacySendTimeMayOnlyGoBackAfterASilence)
{
    struct Case {
        QString keys;
        double now;
        bool udp; // with both permissions
        bool accepted;
    };
    const Case steps[] = {
        {QStringLiteral(R"("sentMs":1000)"), 0, true, true},
        {QStringLiteral(R"("sentMs":1000)"), 10, true, true},
        {QStringLiteral(R"("sentMs":999)"), 20, true, false},
        {QStringLiteral(R"("sentMs":999)"), 6510, true, false}, // exactly 6,500 ms of silence
        {QStringLiteral(R"("sentMs":999)"), 6510.5, true, true},
        {QStringLiteral(R"("sentMs":1000)"), 6520, true, true}, // the new baseline is 999
        {QStringLiteral(R"("sentMs":10)"), 20000, false, false}, // a probe may not go back
        {QStringLiteral(R"("sentMs":2000)"), 20010, false, true},
        {QStringLiteral(R"("sentMs":1.5)"), 20020, true, false},
        {QStringLiteral(R"("sentMs":"3000")"), 20030, true, false},
        {QStringLiteral(R"("sentMs":-5)"), 40000, true, false},
        {QString(), 40010, false, false}, // without "sentMs" only with permission
        {QString(), 40020, true, true},
        {QStringLiteral(R"("sentMs":1999)"), 40030, true, false}, // the last acceptance counts as activity
        {QStringLiteral(R"("seq":5)"), 90000, true, false},
    };
    PeerSnapshotOrder order;
    for (const Case& step : steps) {
        EXPECT_EQ(order.accept(packet(step.keys), step.now, step.udp, step.udp), step.accepted)
            << step.keys.toStdString() << " at " << step.now;
    }
    EXPECT_EQ(order.legacySent, 2000);
    EXPECT_FALSE(order.session);
}

TEST(SnapshotOrdering, TracksAtMost128CamerasAndDropsTheOneHeardLongestAgo)
{
    SnapshotOrdering ordering;
    for (int i = 0; i < 128; ++i) {
        const auto decision
            = ordering.accept(packet(session(sessionS, "5"), QStringLiteral("cam-%1").arg(i)), 0, true, true);
        ASSERT_TRUE(decision.accepted);
        ASSERT_FALSE(decision.evictedCamera);
    }
    // Camera 0, the first added, is heard again (a refused packet counts
    // too): camera 1 is now the one heard longest ago.
    EXPECT_TRUE(ordering.accept(packet(session(sessionS, "6"), "cam-0"), 0, true, true).accepted);
    EXPECT_FALSE(ordering.accept(packet(session(sessionS, "6"), "cam-0"), 0, true, true).accepted);

    // A refused first packet of a new camera still makes its record and evicts.
    const auto refused = ordering.accept(packet(QStringLiteral(R"("seq":1)"), "cam-128"), 0, true, true);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.evictedCamera, QString("cam-1"));
    EXPECT_EQ(ordering.trackedCount(), 128);
    EXPECT_TRUE(ordering.record("cam-128"));
    EXPECT_TRUE(ordering.record("cam-0"));
    EXPECT_FALSE(ordering.record("cam-1"));

    // The evicted camera starts afresh: an old sequence is accepted again.
    const auto back = ordering.accept(packet(session(sessionS, "1"), "cam-1"), 0, true, true);
    EXPECT_TRUE(back.accepted);
    EXPECT_EQ(back.evictedCamera, QString("cam-2"));

    // An unusable camera id keeps no state and evicts nothing.
    // (The envelope decoder refuses such a sender already; the ordering does
    // not rely on it.)
    const QString tooLong = QString(43, QChar(0x20AC)); // 129 UTF-8 bytes
    LiveCameraPacket unusablePacket = packet(session(sessionS, "1"));
    unusablePacket.sender = tooLong;
    unusablePacket.payload.insert("id", tooLong);
    const auto unusable = ordering.accept(unusablePacket, 0, true, true);
    EXPECT_FALSE(unusable.accepted);
    EXPECT_FALSE(unusable.evictedCamera);
    EXPECT_FALSE(ordering.record(tooLong));
    EXPECT_TRUE(ordering.record("cam-3"));
}

TEST(SnapshotOrdering, CameraIDsCompareByCanonicalForm)
{
    SnapshotOrdering ordering;
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_TRUE(ordering.accept(packet(session(sessionS, "5"), composed), 0, true, true).accepted);
    EXPECT_FALSE(ordering.accept(packet(session(sessionS, "5"), decomposed), 0, true, true).accepted);
    EXPECT_EQ(ordering.trackedCount(), 1);
}

} // namespace
} // namespace orvo
