// orvo-camera-sim: simulated live cameras for running the desktop by hand.
// Each camera sends its status several times a second from its own address,
// answers identity probes, approves Transfer Mode requests and streams
// generated JPEG previews on its TCP port.

#include "CameraSimulator.h"
#include "PreviewServer.h"
#include "PreviewServerPlan.h"
#include "SimSockets.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <arpa/inet.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <vector>

using namespace orvo::camerasim;
using orvo::UniqueFd;

namespace {

void quitOnSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

// Returns 2 for unusable option values, 1 when setting up a camera throws, and otherwise the event
// loop's exit code.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvo-camera-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Orvo live cameras."));
    parser.addHelpOption();
    const QCommandLineOption countOption(
        QStringLiteral("cameras"), QStringLiteral("Number of cameras."), QStringLiteral("count"), QStringLiteral("4"));
    const QCommandLineOption addressOption(QStringLiteral("first-address"),
        QStringLiteral("Address of the first camera; the others follow it."), QStringLiteral("address"),
        QStringLiteral("127.0.0.10"));
    const QCommandLineOption destinationOption(QStringLiteral("destination"),
        QStringLiteral("Where status datagrams go (the desktop, or a group with --multicast)."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption multicastOption(
        QStringLiteral("multicast"), QStringLiteral("Send to the camera group 239.255.71.42."));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("UDP port of the cameras."),
        QStringLiteral("port"), QStringLiteral("45454"));
    const QCommandLineOption tcpPortOption(QStringLiteral("tcp-port"), QStringLiteral("TCP port of identity probes."),
        QStringLiteral("port"), QStringLiteral("45455"));
    const QCommandLineOption rateOption(QStringLiteral("rate"), QStringLiteral("Status datagrams per second."),
        QStringLiteral("hz"), QStringLiteral("10"));
    // The help text takes its list from the fault table, so a new row shows up here by itself.
    const QCommandLineOption previewFaultOption(QStringLiteral("preview-fault"),
        QStringLiteral("Fault of every camera's previews: %1.").arg(previewFaultNames().join(QStringLiteral(", "))),
        QStringLiteral("fault"), QStringLiteral("none"));
    parser.addOptions({countOption, addressOption, destinationOption, multicastOption, portOption, tcpPortOption,
        rateOption, previewFaultOption});
    // Handles --help and unknown options itself by ending the process.
    parser.process(app);

    const int count = parser.value(countOption).toInt();
    // Only the address part is used below, so the port is left at 0.
    const std::optional<sockaddr_in> first = sockets::ipv4Address(parser.value(addressOption), 0);
    const double rate = parser.value(rateOption).toDouble();
    const std::optional<PreviewFault> previewFault = previewFaultFromName(parser.value(previewFaultOption));
    // Text that is no number converts to 0, so the count and rate checks reject it as well.
    if (count < 1 || !first || rate <= 0 || !previewFault) {
        std::cerr << "orvo-camera-sim: give a camera count, an IPv4 address, a positive rate and a known preview "
                     "fault\n";
        return 2;
    }

    // Declared before the simulator so that they outlive its I/O thread,
    // which hands them connections.
    std::vector<std::unique_ptr<PreviewServer>> previews;
    CameraSimulator simulator;
    // The camera constructor throws when a socket cannot be bound, for example because the port is
    // taken. One such failure ends the whole run, including the cameras already set up.
    try {
        for (int i = 0; i < count; ++i) {
            SimulatedCameraConfig config;
            sockaddr_in address = *first;
            address.sin_addr.s_addr = htonl(ntohl(first->sin_addr.s_addr) + quint32(i));
            config.address = sockets::dotted(address);
            // All cameras can use the same UDP and TCP port numbers because each binds them on its
            // own address.
            config.udpPort = parser.value(portOption).toUShort();
            config.tcpPort = parser.value(tcpPortOption).toUShort();
            config.multicast = parser.isSet(multicastOption);
            // With --multicast the group replaces whatever --destination says. destinationPort
            // stays 0, so status goes to the port number the camera itself is bound to.
            config.destination = config.multicast ? QStringLiteral("239.255.71.42") : parser.value(destinationOption);
            // Ids count from 1 and stay distinct, while the letters in the names start again after
            // 26 cameras: the 27th is "sim-camera-27" but "Camera A" once more.
            config.id = QStringLiteral("sim-camera-%1").arg(i + 1);
            config.name = QStringLiteral("Camera %1").arg(QChar(QLatin1Char('A').unicode() + i % 26));
            // The second camera is recording; the third is held upright, so its
            // landscape frames are shown turned a quarter.
            config.status = QJsonObject{
                {QStringLiteral("battery"), 80 - i * 5},
                {QStringLiteral("freeGb"), 64.5},
                {QStringLiteral("channels"), 2},
                {QStringLiteral("leftDb"), -12.0 - 4 * i},
                {QStringLiteral("rightDb"), -15.0 - 4 * i},
                {QStringLiteral("quality"), QStringLiteral("4K30")},
                {QStringLiteral("aspect"), i == 2 ? QStringLiteral("9:16") : QStringLiteral("16:9")},
                {QStringLiteral("previewRotation"), i == 2 ? 90 : 0},
                {QStringLiteral("recording"), i == 1},
                {QStringLiteral("previewCapabilities"),
                    QJsonObject{
                        {QStringLiteral("v"), 1},
                        {QStringLiteral("transports"), QJsonArray{QStringLiteral("jpeg-tcp-v1")}},
                        {QStringLiteral("codecs"), QJsonArray{QStringLiteral("jpeg")}},
                        {QStringLiteral("requestModes"), QJsonArray{1, 2, 4, 5}},
                        {QStringLiteral("persistentModes"), QJsonArray{4, 5}},
                        {QStringLiteral("link"),
                            QJsonObject{{QStringLiteral("bandGHz"), 5.0}, {QStringLiteral("usableMbps"), 180.0}}},
                    }},
                {QStringLiteral("previewTransport"),
                    QJsonObject{
                        {QStringLiteral("modes"), QJsonArray{4, 5}},
                        {QStringLiteral("codec"), QStringLiteral("jpeg")},
                        {QStringLiteral("policy"), QStringLiteral("automatic")},
                        {QStringLiteral("wallTargetFps"), 12},
                        {QStringLiteral("selectedTargetFps"), 24},
                        {QStringLiteral("thermalLevel"), QStringLiteral("nominal")},
                        {QStringLiteral("band"), QStringLiteral("5 GHz")},
                        {QStringLiteral("capacityMeasured"), true},
                    }},
            };
            // Adding the camera binds its sockets, so the ports printed below are the real ones
            // even where 0 was asked for.
            SimulatedCamera& camera = simulator.addCamera(config);
            // Apart from the fault the plan keeps its defaults. Its rates of 12 and 24 frames per
            // second match the "wallTargetFps" and "selectedTargetFps" announced in the status
            // above; change them together.
            PreviewServerPlan plan;
            plan.fault = *previewFault;
            // The server needs no listener because the camera's own TCP port accepts the
            // connections and reads the request byte. Each server is allocated separately, so the
            // reference stays valid when the vector grows.
            PreviewServer& preview
                = *previews.emplace_back(std::make_unique<PreviewServer>(PreviewServer::WithoutListener{}, plan));
            // The lambda refers to the server itself, not to a variable of this loop pass, so it
            // can run long after the pass ends. It just hands the connection over, as the I/O
            // thread calling it must not be kept waiting.
            camera.setPreviewRequestHandler([&preview](UniqueFd connection, quint8 requestByte) {
                // release() gives up ownership as adopt() takes the descriptor; with get() both
                // sides would close it.
                preview.adopt(connection.release(), requestByte);
            });
            QTextStream(stdout) << config.name << " (" << config.id << ") on " << camera.address() << " UDP "
                                << camera.udpPort() << " TCP " << camera.tcpPort() << Qt::endl;
        }
    } catch (const std::exception& error) {
        std::cerr << "orvo-camera-sim: " << error.what() << '\n';
        return 1;
    }
    // Turns the rate into a period: 10 per second gives 100,000,000 ns, or 100 ms. Sending starts
    // only after the loop, when all cameras exist.
    simulator.startSending(std::chrono::nanoseconds(static_cast<qint64>(1e9 / rate)));

    // Until here both signals keep their default action, so an interrupt during setup ends the
    // process outright.
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    return app.exec();
}
