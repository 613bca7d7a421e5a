/*
 * Runs the preview client against simulated camera servers on loopback addresses. The first half
 * lets the server own its listener and times a ten-frame stream; the second accepts a connection
 * itself and hands it to a server that has no listener. Both servers use the same plan, so both
 * must produce images of 96 by 54.
 */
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

TEST(PreviewServer, StreamsAtItsRateAndServesConnectionsAnotherListenerAccepted)
{
    PreviewServerPlan plan;
    plan.wallSize = {96, 54};
    plan.wallFPS = 20;
    PreviewServer server(QStringLiteral("127.13.4.1"), plan);
    int frames = 0;
    const auto started = std::chrono::steady_clock::now();
    // The call blocks until the predicate turns false, so the frame count alone ends the stream.
    ORVOPreviewClient::receive(
        server.address(), server.port(), ORVOPreviewProfile::wall, false, [&] { return frames < 10; },
        [&](QImage image, ORVOPreviewClient::Transport) {
            EXPECT_EQ(image.size(), QSize(96, 54));
            ++frames;
        });
    // Ten frames at 20 fps: the first at once, the tenth 450 ms later.
    const auto took = std::chrono::steady_clock::now() - started;
    // Nine gaps of 50 ms make 450 ms; the lower bound leaves 50 ms for jitter and the upper one
    // allows for a loaded machine.
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 1500ms);

    // A camera whose one port also answers other requests hands preview
    // connections over after reading their request byte.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.13.4.2", &address.sin_addr);
    // The port is still zero here, so the kernel picks a free one, which getsockname then writes
    // back for the client to use.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    PreviewServer adopting(PreviewServer::WithoutListener{}, plan);
    // Accepting needs its own thread because the fetch below blocks until it is answered.
    std::thread camera([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        char byte = 0;
        ASSERT_EQ(::recv(connection, &byte, 1, 0), 1);
        // The request byte has already left the socket, so it must travel along with the
        // descriptor.
        adopting.adopt(connection, quint8(byte));
    });
    const QByteArray jpeg = ORVOPreviewClient::fetchJPEG("127.13.4.2", ntohs(address.sin_port), 1, 2s);
    camera.join();
    ::close(listener);
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(96, 54));
    EXPECT_EQ(adopting.requests(), QList<QByteArray>{QByteArray(1, '\x01')});
}

} // namespace
} // namespace orvo
