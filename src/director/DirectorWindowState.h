#pragma once

#include "director/AudioChannelState.h"
#include "director/DirectorInspectorTab.h"
#include "director/DirectorPlanState.h"
#include "director/DirectorWatchedValues.h"
#include "director/LiveEditTimeline.h"
#include "live/ORVOPreviewNetworkPolicy.h"
#include "model/Clock.h"
#include "model/LiveCamera.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvo {

class AppStore;
class LANDiscovery;
class LiveCameraDiscovery;
class PreviewPolicySetting;
class PreviewStreamSource;

// The objects every Director window shares with the rest of the application.
// The application creates them once; a window never owns them.
struct DirectorSharedObjects {
    AppStore& store;
    LANDiscovery& catalogDiscovery;
    LiveCameraDiscovery& liveDiscovery;
    PreviewPolicySetting& previewPolicy;
    // Opens a window of a scene ("library", "director").
    std::function<void(const QString& sceneID)> openWindow;
};

// The state of one Director window and the wiring that keeps its own preview
// streams, audio strips and edit-decision log in step with the live camera
// list. Widgets read it and change it through the setters; every derived
// value is computed afresh from (live list, log, stored policy, now).
//
// Lifecycle: windowShown() on the first show starts the previews; from then
// on the watchers run; windowGone() (close, or destruction) stops them. A
// hidden or minimised window keeps streaming. Main thread only.
class DirectorWindowState : public QObject {
    Q_OBJECT

public:
    // `previews` is this window's own preview store, kept for its life.
    DirectorWindowState(DirectorSharedObjects shared, std::unique_ptr<PreviewStreamSource> previews,
        Clock clock = Clock::system(), QObject* parent = nullptr);
    ~DirectorWindowState() override;

    DirectorWindowState(const DirectorWindowState&) = delete;
    DirectorWindowState& operator=(const DirectorWindowState&) = delete;

    // Shared objects and the window's own preview store.
    AppStore& store() const { return m_shared.store; }
    LANDiscovery& catalogDiscovery() const { return m_shared.catalogDiscovery; }
    LiveCameraDiscovery& liveDiscovery() const { return m_shared.liveDiscovery; }
    PreviewPolicySetting& previewPolicy() const { return m_shared.previewPolicy; }
    PreviewStreamSource& previews() const { return *m_previews; }
    void openWindow(const QString& sceneID) const;
    QDateTime now() const { return m_clock.wall(); }

    // Window state.
    DirectorPlanState planState() const { return m_planState; }
    const QString& plannedTakeID() const { return m_plannedTakeID; }
    const LiveEditTimeline& timeline() const { return m_timeline; }
    double fadeDuration() const { return m_fadeDuration; }
    const QList<AudioChannelState>& audioChannels() const { return m_audioChannels; }
    DirectorInspectorTab inspectorTab() const { return m_inspectorTab; }
    // The stored policy text, as the settings hold it.
    QString previewNetworkPolicyRaw() const;

    void setPlanState(DirectorPlanState state);
    void setPlannedTakeID(const QString& id);
    void setTimeline(const LiveEditTimeline& timeline);
    void setFadeDuration(double seconds);
    void setAudioChannels(const QList<AudioChannelState>& channels);
    void setInspectorTab(DirectorInspectorTab tab);
    // Stores the policy for every Director window.
    void setPreviewNetworkPolicy(ORVOPreviewNetworkPolicy policy);

    // Copies the log, applies `operation` to the copy and stores it back in
    // one step; returns what the operation returns.
    template <typename Operation>
    auto editTimeline(Operation&& operation)
    {
        LiveEditTimeline copy = m_timeline;
        if constexpr (std::is_void_v<std::invoke_result_t<Operation, LiveEditTimeline&>>) {
            std::forward<Operation>(operation)(copy);
            setTimeline(copy);
        } else {
            auto result = std::forward<Operation>(operation)(copy);
            setTimeline(copy);
            return result;
        }
    }

    // Derived values.
    const QList<LiveCamera>& liveCameras() const;
    QList<LiveCamera> cameraWallCameras() const;
    QList<LiveCamera> onlineCameras() const;
    QList<LiveCamera> policyCameras() const;
    ORVOPreviewNetworkPolicy effectivePreviewPolicy() const;
    std::optional<LiveCamera> selectedCamera() const;
    // The take id proposed when the window was made.
    static QString defaultTakeID(const QDateTime& now);

    // Operations of the wiring; also run by the watchers.
    void synchronizeCameras();
    void synchronizePreviewProfiles();

    // Window lifecycle.
    void windowShown();
    void windowGone();
    bool isShown() const { return m_shown; }

signals:
    void planStateChanged();
    void plannedTakeIDChanged();
    void timelineChanged();
    void fadeDurationChanged();
    void audioChannelsChanged();
    void inspectorTabChanged();
    void previewNetworkPolicyChanged();
    // The live list or its liveness tick changed; emitted after the window's
    // own reactions have run, so readers see the synchronised state.
    void liveCamerasChanged();
    void isActiveScanningChanged();

private:
    DirectorWatchedValues watchedNow() const;
    // Runs the watchers for every watched value that changed since the last
    // look, until nothing changes any more.
    void runWatchers();

    DirectorSharedObjects m_shared;
    std::unique_ptr<PreviewStreamSource> m_previews;
    Clock m_clock;

    DirectorPlanState m_planState = DirectorPlanState::idle;
    QString m_plannedTakeID;
    LiveEditTimeline m_timeline;
    double m_fadeDuration = 1.0;
    QList<AudioChannelState> m_audioChannels;
    DirectorInspectorTab m_inspectorTab = DirectorInspectorTab::session;

    bool m_shown = false;
    DirectorWatchedValues m_watched;
    bool m_runningWatchers = false;
};

} // namespace orvo
