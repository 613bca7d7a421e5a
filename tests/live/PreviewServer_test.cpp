#include "PreviewServer.h"
#include "live/ORVOPreviewClient.h"
#include "support/Printing.h"

#include <QImage>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orvo {
namespace {

using namespace std::chrono_literals;
using camerasim::PreviewServer;
using camerasim::PreviewServerPlan;

// How long ten frames of a wall stream at `fps` take to arrive.
std::chrono::steady_clock::duration tenFramesAt(const QString& address, double fps)
{
    PreviewServerPlan plan;
    plan.wallSize = {96, 54};
    plan.wallFPS = fps;
    PreviewServer server(address, plan);
    int frames = 0;
    const auto started = std::chrono::steady_clock::now();
    ORVOPreviewClient::receive(
        server.address(), server.port(), ORVOPreviewProfile::wall, false, [&] { return frames < 10; },
        [&](QImage image, ORVOPreviewClient::Transport) {
            EXPECT_EQ(image.size(), QSize(96, 54));
            ++frames;
        });
    EXPECT_EQ(frames, 10);
    return std::chrono::steady_clock::now() - started;
}

TEST(PreviewServer, StreamsAtItsRateAndServesConnectionsAnotherListenerAccepted)
{
    // Ten frames: the first at once, the tenth nine intervals later. A busy
    // machine only delays frames, so the faster stream is judged against a
    // slower one run beside it rather than against the clock.
    const auto fast = tenFramesAt(QStringLiteral("127.13.4.1"), 20);
    const auto slow = tenFramesAt(QStringLiteral("127.13.4.3"), 4);
    EXPECT_GE(fast, 450ms - 50ms);
    EXPECT_GE(slow, 2250ms - 50ms);
    // A quarter of the slow stream's time when the rate is kept.
    EXPECT_LT(2 * fast, slow) << "fast " << std::chrono::duration<double>(fast).count() << " s, slow "
                              << std::chrono::duration<double>(slow).count() << " s";

    // A camera whose one port also answers other requests hands preview
    // connections over after reading their request byte.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.13.4.2", &address.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    PreviewServerPlan plan;
    plan.wallSize = {96, 54};
    PreviewServer adopting(PreviewServer::WithoutListener{}, plan);
    std::thread camera([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        char byte = 0;
        ASSERT_EQ(::recv(connection, &byte, 1, 0), 1);
        adopting.adopt(connection, quint8(byte));
    });
    const QByteArray jpeg = ORVOPreviewClient::fetchJPEG("127.13.4.2", ntohs(address.sin_port), 1, 20s);
    camera.join();
    ::close(listener);
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(96, 54));
    EXPECT_EQ(adopting.requests(), QList<QByteArray>{QByteArray(1, '\x01')});
}

} // namespace
} // namespace orvo
