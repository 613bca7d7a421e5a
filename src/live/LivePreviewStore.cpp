#include "live/LivePreviewStore.h"

#include "live/LiveLog.h"
#include "live/PreviewOutbox.h"
#include "live/PreviewRunner.h"
#include "live/PreviewSchedule.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <unordered_map>

namespace orvo {

namespace {

// The updates on their way to the main thread, shared by the state thread
// (which fills it) and the main thread (which empties it). At most one
// delivery call is queued at a time.
struct SharedOutbox {
    std::mutex mutex;
    PreviewOutbox outbox;
    bool deliveryQueued = false;
};

class PreviewEngine;

// How runs reach the state thread: through the engine while it exists, and
// nowhere once it is gone. Runs hold it; the engine clears it as it goes.
struct EngineGate {
    std::mutex mutex;
    PreviewEngine* engine = nullptr;

    template <typename Function>
    void post(Function function);
};

// The state thread's object: owns the schedule, its restart timer and the
// runs it started.
class PreviewEngine final : public QObject, private PreviewSchedule::Effects {
public:
    PreviewEngine(const LivePreviewConfig& config, SharedOutbox& outbox, std::function<void()> queueDelivery)
        : m_config(config), m_schedule(config.clock, *this), m_outbox(outbox),
          m_queueDelivery(std::move(queueDelivery)), m_gate(std::make_shared<EngineGate>()),
          m_runFactory(config.runFactory ? config.runFactory : previewClientRunFactory(config.port, config.client))
    {
        m_gate->engine = this;
        m_restartTimer.setTimerType(Qt::PreciseTimer);
        m_restartTimer.setSingleShot(true);
        connect(&m_restartTimer, &QTimer::timeout, this, [this] {
            m_schedule.runDueRestarts();
            armRestartTimer();
        });
    }

    ~PreviewEngine() override
    {
        {
            const std::lock_guard lock(m_gate->mutex);
            m_gate->engine = nullptr;
        }
        // Runs still blocked wake up and end on their own; what they report
        // afterwards goes nowhere.
        for (auto& [token, run] : m_runs) {
            run->withdraw();
        }
    }

    // Every operation of the schedule may record restarts.
    template <typename Operation>
    void apply(Operation operation)
    {
        operation(m_schedule);
        armRestartTimer();
    }

private:
    void startRun(const PreviewStreamKey& key, const QString& host, quint64 token, bool preferLegacy) override
    {
        const std::shared_ptr<EngineGate> gate = m_gate;
        auto onFrame = [gate](const PreviewRun& run, QImage image, ORVOPreviewClient::Transport transport) {
            gate->post([key = PreviewStreamKey{run.cameraID(), run.profile()}, token = run.token(),
                           image = std::move(image), transport](PreviewEngine& engine) {
                engine.apply([&](PreviewSchedule& schedule) { schedule.frame(key, token, image, transport); });
            });
        };
        auto onEnd = [gate](const PreviewRun& run, PreviewRun::End end) {
            gate->post([key = PreviewStreamKey{run.cameraID(), run.profile()}, host = run.host(), token = run.token(),
                           end = std::move(end)](PreviewEngine& engine) {
                engine.apply([&](PreviewSchedule& schedule) { schedule.finished(key, host, token, end); });
            });
        };
        auto run = std::make_shared<PreviewRun>(
            key.cameraID, key.profile, host, preferLegacy, token, std::move(onFrame), std::move(onEnd));
        m_runs.emplace(token, run);
        m_runFactory(std::move(run));
    }

    void withdrawRun(quint64 token) override
    {
        const auto it = m_runs.find(token);
        if (it != m_runs.end()) {
            it->second->withdraw();
            m_runs.erase(it);
        }
    }

    void post(PreviewUpdate update) override
    {
        bool queue = false;
        {
            const std::lock_guard lock(m_outbox.mutex);
            m_outbox.outbox.push(std::move(update));
            queue = !std::exchange(m_outbox.deliveryQueued, true);
        }
        if (queue) {
            m_queueDelivery();
        }
    }

    void armRestartTimer()
    {
        const auto next = m_schedule.nextRestart();
        if (!next) {
            m_restartTimer.stop();
            return;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - m_config.clock.monotonic());
        m_restartTimer.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
    }

    LivePreviewConfig m_config;
    PreviewSchedule m_schedule;
    SharedOutbox& m_outbox;
    std::function<void()> m_queueDelivery;
    std::shared_ptr<EngineGate> m_gate;
    PreviewRunFactory m_runFactory;
    std::unordered_map<quint64, std::shared_ptr<PreviewRun>> m_runs;
    QTimer m_restartTimer{this};
};

template <typename Function>
void EngineGate::post(Function function)
{
    const std::lock_guard lock(mutex);
    if (engine != nullptr) {
        PreviewEngine* const target = engine;
        QMetaObject::invokeMethod(
            target, [target, function = std::move(function)]() mutable { function(*target); }, Qt::QueuedConnection);
    }
}

} // namespace

struct LivePreviewStore::Private {
    LivePreviewConfig config;
    SharedOutbox outbox;
    QThread stateThread;
    PreviewEngine* engine = nullptr; // lives on stateThread, deleted as it finishes

    // On the main thread: applies what the state thread sent, in its order.
    static void deliver(LivePreviewStore& store);
};

LivePreviewStore::LivePreviewStore(QObject* parent) : LivePreviewStore(LivePreviewConfig::production(), parent)
{ }

LivePreviewStore::LivePreviewStore(LivePreviewConfig config, QObject* parent)
    : PreviewStreamSource(parent), d(std::make_unique<Private>())
{
    d->config = std::move(config);
    d->stateThread.setObjectName(QStringLiteral("preview-state"));
    d->engine = new PreviewEngine(d->config, d->outbox, [this] {
        QMetaObject::invokeMethod(
            this, [this] { Private::deliver(*this); }, Qt::QueuedConnection);
    });
    d->engine->moveToThread(&d->stateThread);
    connect(&d->stateThread, &QThread::finished, d->engine, &QObject::deleteLater);
    d->stateThread.start();
}

LivePreviewStore::~LivePreviewStore()
{
    // The state thread never blocks, so this returns at once; the engine is
    // deleted on it as it finishes and wakes every run it still had.
    d->stateThread.quit();
    d->stateThread.wait();
}

void LivePreviewStore::start(const QList<LiveCamera>& cameras)
{
    PreviewEngine* const engine = d->engine;
    QMetaObject::invokeMethod(
        engine, [engine, cameras] { engine->apply([&](PreviewSchedule& s) { s.start(cameras); }); },
        Qt::QueuedConnection);
}

void LivePreviewStore::update(const QList<LiveCamera>& cameras)
{
    PreviewEngine* const engine = d->engine;
    QMetaObject::invokeMethod(
        engine, [engine, cameras] { engine->apply([&](PreviewSchedule& s) { s.update(cameras); }); },
        Qt::QueuedConnection);
}

void LivePreviewStore::select(const QSet<QString>& cameraIDs)
{
    PreviewEngine* const engine = d->engine;
    QMetaObject::invokeMethod(
        engine, [engine, cameraIDs] { engine->apply([&](PreviewSchedule& s) { s.select(cameraIDs); }); },
        Qt::QueuedConnection);
}

void LivePreviewStore::stop()
{
    PreviewEngine* const engine = d->engine;
    QMetaObject::invokeMethod(
        engine, [engine] { engine->apply([](PreviewSchedule& s) { s.stop(); }); }, Qt::QueuedConnection);
}

void LivePreviewStore::Private::deliver(LivePreviewStore& store)
{
    std::vector<PreviewUpdate> updates;
    {
        const std::lock_guard lock(store.d->outbox.mutex);
        updates = store.d->outbox.outbox.take();
        store.d->outbox.deliveryQueued = false;
    }
    for (const PreviewUpdate& update : updates) {
        if (const auto* frame = std::get_if<PreviewFrameUpdate>(&update)) {
            store.publishFrame(
                frame->key.cameraID, frame->key.profile, frame->image, frame->transport, store.d->config.clock.wall());
        } else if (const auto* error = std::get_if<PreviewErrorUpdate>(&update)) {
            store.publishError(error->key.cameraID, error->key.profile, error->text);
        } else if (const auto* retain = std::get_if<PreviewRetainUpdate>(&update)) {
            store.retainCameras(retain->cameraIDs);
        }
    }
}

} // namespace orvo
