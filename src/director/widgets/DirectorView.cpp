/*
 * Builds the panels, wires them to the window state and paints the background behind them. Change
 * signals go through scheduleRefresh(), which queues refresh() on the event loop, and refresh()
 * then updates the panels from the state. Frame signals skip that path and reach the wall and the
 * switcher with a camera ID. The view keeps a reference to the state and does not own it, so the
 * state has to outlive the view.
 */
#include "director/widgets/DirectorView.h"

#include "director/DirectorHeaderModel.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/CameraWall.h"
#include "director/widgets/DirectorHeader.h"
#include "director/widgets/DirectorInspector.h"
#include "director/widgets/ProductionBar.h"
#include "director/widgets/StudioColumn.h"
#include "director/widgets/StudioPanel.h"
#include "director/widgets/SwitcherPanel.h"
#include "live/LiveCameraDiscovery.h"
#include "live/PreviewStreamSource.h"
#include "store/AppStore.h"
#include "transfer/LANDiscovery.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo {

DirectorView::DirectorView(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_header = new DirectorHeader(state, this);
    m_bar = new ProductionBar(state, this);
    // The wall and the switcher are built before their panels, which take them as constructor
    // arguments, and the panels before the column for the same reason.
    m_wall = new CameraWall(state);
    m_switcher = new SwitcherPanel(state);
    m_multiview = new StudioPanel(QStringLiteral("MULTIVIEW"), director::multiviewSubtitle(false, 0),
        QStringLiteral("rectangle.grid.2x2"), m_wall);
    m_switcherPanel = new StudioPanel(QStringLiteral("SWITCHER"), QStringLiteral("Preview and Program"),
        QStringLiteral("arrow.triangle.2.circlepath"), m_switcher);
    m_column = new StudioColumn(m_multiview, m_switcherPanel, this);
    m_inspector = new DirectorInspector(state, this);

    auto* main = new QHBoxLayout;
    main->setContentsMargins(12, 12, 12, 12);
    main->setSpacing(12);
    // The column has the only stretch factor in this row, so extra width goes to it and not to the
    // inspector.
    main->addWidget(m_column, 1);
    main->addWidget(m_inspector);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(m_header);
    rows->addWidget(m_bar);
    rows->addLayout(main, 1);

    // The lambda takes no arguments, which Qt allows whatever a signal carries, so one slot serves
    // all these connections.
    const auto later = [this] { scheduleRefresh(); };
    connect(&state, &DirectorWindowState::planStateChanged, this, later);
    connect(&state, &DirectorWindowState::plannedTakeIDChanged, this, later);
    connect(&state, &DirectorWindowState::timelineChanged, this, later);
    connect(&state, &DirectorWindowState::fadeDurationChanged, this, later);
    connect(&state, &DirectorWindowState::audioChannelsChanged, this, later);
    connect(&state, &DirectorWindowState::inspectorTabChanged, this, later);
    connect(&state, &DirectorWindowState::previewNetworkPolicyChanged, this, later);
    connect(&state, &DirectorWindowState::liveCamerasChanged, this, later);
    connect(&state, &DirectorWindowState::isActiveScanningChanged, this, later);
    connect(&state.store(), &AppStore::libraryChanged, this, later);
    connect(&state.store(), &AppStore::selectedProjectIDChanged, this, later);
    connect(&state.catalogDiscovery(), &LANDiscovery::devicesChanged, this, later);
    PreviewStreamSource* previews = &state.previews();
    connect(previews, &PreviewStreamSource::errorsChanged, this, later);
    connect(previews, &PreviewStreamSource::transportsChanged, this, later);
    // A wall frame is offered to both the wall and the switcher, a selected frame to the switcher
    // alone.
    connect(previews, &PreviewStreamSource::wallFrameChanged, this, [this](const QString& cameraID) {
        m_wall->showWallFrame(cameraID);
        m_switcher->showFrame(cameraID);
    });
    connect(previews, &PreviewStreamSource::selectedFrameChanged, m_switcher, &SwitcherPanel::showFrame);
    // Called directly and not queued, so the panels are filled before the constructor returns.
    refresh();
}

// The first call queues a refresh and later calls return at once until it has run. Three signals
// emitted in one handler thus cost one refresh, which reads the state as the handler left it. Qt
// drops the queued call if the view is destroyed first.
void DirectorView::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QMetaObject::invokeMethod(this, &DirectorView::refresh, Qt::QueuedConnection);
}

void DirectorView::refresh()
{
    // Cleared before the panels are updated, so a change signalled during their work queues
    // another refresh. A direct call clears it too, and a refresh that was already queued still
    // runs afterwards.
    m_refreshScheduled = false;
    m_header->refresh();
    m_bar->refresh();
    // The panel is given no state of its own, so its subtitle is worked out here and replaces the
    // one made from false and 0 at construction.
    m_multiview->setSubtitle(
        director::multiviewSubtitle(m_state.liveDiscovery().isActiveScanning(), m_state.cameraWallCameras().size()));
    m_wall->refresh();
    m_switcher->refresh();
    m_inspector->refresh();
}

void DirectorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, palette().color(QPalette::Window));
    // A channel of 0.50 ends at 0.46. fromRgbF() leaves alpha at 1, so the lower end is opaque.
    const QColor bottom = palette().color(QPalette::Window);
    // Black at 8 % over the window colour.
    gradient.setColorAt(1, QColor::fromRgbF(bottom.redF() * 0.92f, bottom.greenF() * 0.92f, bottom.blueF() * 0.92f));
    painter.fillRect(rect(), gradient);
}

} // namespace orvo
