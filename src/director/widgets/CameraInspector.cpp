/*
 * Builds the Camera tab once, then fills it from the window state in refresh(). The constructor
 * creates one row for each status label, and refresh() writes the values into those rows by index.
 * A policy the user picks goes to the window state, and refresh() sets the picker from the stored
 * policy again.
 */
#include "director/widgets/CameraInspector.h"

#include "director/CameraDeskStatus.h"
#include "director/DirectorActions.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/FutureControl.h"
#include "director/widgets/InspectorHeading.h"
#include "director/widgets/PreviewStatusRow.h"
#include "director/widgets/SafetyNote.h"
#include "live/PreviewStreamSource.h"
#include "ui/Surfaces.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QComboBox>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvo {

namespace {

// The secondary colour at 7 % in a rounded rectangle of radius 9.
class TintedBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        ui::paintRoundedSurface(painter, QRectF(rect()), 9, ui::Tone::secondary().resolve(palette(), 0.07));
    }
};

struct FutureFeature {
    const char* icon;
    const char* title;
    const char* detail;
};

// The arrow in the first title is not ASCII, so the constructor has to read these narrow strings
// as UTF-8.
const FutureFeature futureFeatures[] = {
    {"viewfinder", "4K \u2192 1080 Reframe", "Crop, pan and digital zoom"},
    {"camera.metering.center.weighted", "Focus & Zoom", "Manual and tracking control"},
    {"person.crop.rectangle", "Face Assist", "Operator-confirmed framing"},
    {"slider.horizontal.3", "Color Match", "Exposure, white balance and tint"},
    {"wifi", "Stream Health", "Adaptive profile, loss and latency"},
};

// A label added here needs its value at the same position in the array in refresh(). Put anywhere
// else, it would shift later rows onto the wrong values.
const char* const statusLabels[]
    = {"Active", "Budget", "Link", "Camera", "Health", "Wall", "Selected", "H.264", "4K stream"};

} // namespace

CameraInspector::CameraInspector(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_heading = new InspectorHeading(QString(), QStringLiteral("Preview camera desk"), this);

    auto* box = new TintedBox;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(10, 10, 10, 10);
    boxColumn->setSpacing(9);
    boxColumn->addWidget(new ui::TextLabel(
        QStringLiteral("PREVIEW NETWORK"), ui::textFont(ui::TextStyle::caption, true), ui::Tone::secondary(), box));
    m_policy = new QComboBox(box);
    m_policy->setAccessibleName(QStringLiteral("Policy"));
    // Each item carries the policy's raw value as its data. The title is for display, while
    // refresh() and the handler below identify a policy by the data, so titles can be reworded
    // freely.
    for (const ORVOPreviewNetworkPolicy policy : allPreviewNetworkPolicies)
        m_policy->addItem(title(policy), rawValue(policy));
    boxColumn->addWidget(m_policy);
    for (const char* label : statusLabels) {
        // The value starts empty and is filled by the refresh() that ends the constructor.
        auto* row = new PreviewStatusRow(QString::fromUtf8(label), QString(), box);
        m_rows.append(row);
        boxColumn->addWidget(row);
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(box);
    for (const FutureFeature& feature : futureFeatures)
        column->addWidget(new FutureControl(QString::fromUtf8(feature.icon), QString::fromUtf8(feature.title),
            QString::fromUtf8(feature.detail), content));
    column->addStretch(1);

    QScrollArea* scroll = makeInspectorScroll(content, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);
    outer->addWidget(m_heading);
    outer->addWidget(scroll, 1);
    outer->addWidget(new SafetyNote(QStringLiteral("info.circle"),
        QStringLiteral("Current streams remain JPEG 4/5 with 1/2 fallback. H.264 activates only after a camera "
                       "advertises it and a future authenticated handshake agrees the format."),
        this));

    // QComboBox emits activated when the user picks an item, even the one already current, and not
    // when setCurrentIndex is called.
    connect(m_policy, &QComboBox::activated, this, [this](int index) {
        // Item data that names no policy is ignored and stores nothing.
        if (const auto policy = previewNetworkPolicyFromRawValue(m_policy->itemData(index).toString()))
            m_state.setPreviewNetworkPolicy(*policy);
    });
    refresh();
}

void CameraInspector::refresh()
{
    const std::optional<QString>& previewID = m_state.timeline().previewCameraID;
    m_heading->setTitle(director::cameraName(m_state, previewID));
    {
        const QSignalBlocker blocker(m_policy);
        // findData returns -1 for a raw value that no item carries, which would leave the picker
        // without a choice. The raw text is therefore turned into a policy first.
        m_policy->setCurrentIndex(
            m_policy->findData(rawValue(director::storedPolicy(m_state.previewNetworkPolicyRaw()))));
    }

    // The Active and Budget rows describe this effective policy, which is read separately from the
    // stored one shown in the picker.
    const ORVOPreviewNetworkPolicy effective = m_state.effectivePreviewPolicy();
    const std::optional<LiveCamera> selected = m_state.selectedCamera();
    // Points into the local optional, so selected has to live until the values below are computed.
    // Null stands for no selected camera and is handed on to the status functions.
    const LiveCamera* camera = selected ? &*selected : nullptr;
    // Taken once, so that the rows judge the camera at the same moment.
    const QDateTime now = m_state.now();
    const PreviewStreamSource& previews = m_state.previews();
    const QString values[] = {
        title(effective),
        target(effective),
        director::selectedLinkStatus(camera, now),
        director::advertisedTransportStatus(camera, now),
        director::previewHealthStatus(camera, now),
        director::transportStatus(
            ORVOPreviewProfile::wall, previewID, previews.wallTransports(), previews.selectedTransports()),
        director::transportStatus(
            ORVOPreviewProfile::selected, previewID, previews.wallTransports(), previews.selectedTransports()),
        director::h264Status(camera, now),
        director::fullStream4KStatus(camera, now),
    };
    // The loop is bounded by the rows, not by the values: a label without a value would read past
    // the end of the array, and a value without a label would go unshown.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setValue(values[i]);
}

} // namespace orvo
