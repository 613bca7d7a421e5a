#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace orvo::camerasim {

// One request a simulated camera received.
struct RecordedCameraRequest {
    enum class Kind {
        datagram, // a UDP datagram on the camera's port (a Transfer Mode command or anything else)
        identityProbe, // TCP request byte 3
        previewRequest, // TCP request byte 1, 2, 4 or 5
        unknownStreamRequest, // any other first TCP byte
    };

    Kind kind = Kind::datagram;
    QString cameraID;
    QString peerAddress; // dotted IPv4
    quint16 peerPort = 0;
    QByteArray bytes; // the datagram, or the TCP request byte
    std::chrono::steady_clock::time_point receivedAt;
};

} // namespace orvo::camerasim
