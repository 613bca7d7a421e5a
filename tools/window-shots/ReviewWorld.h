#pragma once

#include "CameraSimulator.h"
#include "PhoneSimulator.h"
#include "PreviewServer.h"
#include "app/widgets/shell/ORVODesktopApp.h"

#include <QDateTime>

#include <atomic>
#include <memory>
#include <vector>

namespace orvo::windowshots {

// The peers the review windows look at, all on this machine's loopback:
// four cameras that stream previews (three sending their status, one heard
// once and then silent), a phone with a take of three clips that the phone
// also advertises, and a wall clock the run can move ahead.
class ReviewWorld {
public:
    ReviewWorld();
    ~ReviewWorld();

    // The application's objects as main makes them, but on these peers: the
    // live link takes loopback senders and scans nothing, Bonjour finds the
    // phone, every clock is the movable one.
    ORVODesktopAppFactories factories();

    // Starts the cameras, sending to the live link on `liveUDPPort`; the
    // silent one sends once and the clock then moves on past its offline
    // limit.
    void startCameras(quint16 liveUDPPort);
    void moveClock(std::chrono::milliseconds by) { m_offsetMs += by.count(); }
    QDateTime now() const;

    phonesim::PhoneSimulator& phone() { return *m_phone; }
    camerasim::SimulatedCamera& silentCamera() { return *m_silentCamera; }

private:
    Clock clock() const;
    void addCamera(camerasim::CameraSimulator& simulator, int index, quint16 liveUDPPort, const QJsonObject& status);

    std::atomic<qint64> m_offsetMs{0};
    quint16 m_cameraTCPPort = 0;
    std::vector<std::unique_ptr<camerasim::PreviewServer>> m_previews;
    std::unique_ptr<camerasim::CameraSimulator> m_sending;
    std::unique_ptr<camerasim::CameraSimulator> m_silent;
    camerasim::SimulatedCamera* m_silentCamera = nullptr;
    std::unique_ptr<phonesim::PhoneSimulator> m_phone;
};

} // namespace orvo::windowshots
