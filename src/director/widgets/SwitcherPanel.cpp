/*
 * Shows the window state and sends the user's edits back to it. The buttons and the Space action
 * call director functions on m_state; refresh() reads the timeline, the take permission and the
 * fade length back into the widgets. showFrame() is the short path for a new picture alone. The
 * geometry comes from place(), which sizeHint() and resizeEvent() share, so the preferred size and
 * the real arrangement follow one calculation.
 */
#include "director/widgets/SwitcherPanel.h"

#include "director/DirectorActions.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/DirectorButtons.h"
#include "director/widgets/DirectorMonitor.h"
#include "model/Text.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <cmath>

namespace orvo {

// The picker's rows are filled in this order, and refresh() uses a position in this list as the
// row to select: 1.5 s is index 2 in both. Sorting or filtering only one of them would select the
// wrong length.
const QList<std::pair<QString, double>>& SwitcherPanel::fadeLengths()
{
    static const QList<std::pair<QString, double>> lengths{
        {QStringLiteral("0.5 s"), 0.5},
        {QStringLiteral("1.0 s"), 1.0},
        {QStringLiteral("1.5 s"), 1.5},
        {QStringLiteral("2.0 s"), 2.0},
    };
    return lengths;
}

SwitcherPanel::SwitcherPanel(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    // The monitors take all the room the panel has above the controls.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_previewMonitor = new DirectorMonitor(QStringLiteral("PREVIEW"), ui::Tone::green(), this);
    m_programMonitor = new DirectorMonitor(QStringLiteral("PROGRAM"), ui::Tone::red(), this);

    m_cutAction = new QAction(QStringLiteral("CUT"), this);
    m_cutAction->setShortcut(QKeySequence(Qt::Key_Space));
    m_cutAction->setShortcutContext(Qt::WindowShortcut);
    m_cutAction->setAutoRepeat(false);
    // A shortcut works only once its action belongs to a widget; being the action's parent is not
    // enough.
    addAction(m_cutAction);
    connect(m_cutAction, &QAction::triggered, this, [this] { director::perform(m_state, DirectorTransition::cut); });

    m_cut = director::makeProminentButton(QStringLiteral("CUT"), QString(), this);
    director::makeLarge(m_cut);
    m_cut->setToolTip(QStringLiteral("Put the Preview camera on Program immediately and log the edit"));
    // Goes through the action, so the button and the Space key share one path to the cut.
    // Triggering a disabled action does nothing.
    connect(m_cut, &QPushButton::clicked, m_cutAction, &QAction::trigger);

    m_fade = director::makeButton(QStringLiteral("FADE"), QString(), this);
    director::makeLarge(m_fade);
    m_fade->setToolTip(QStringLiteral("Fade from Program to Preview using the selected duration and log the edit"));
    connect(m_fade, &QPushButton::clicked, this, [this] { director::perform(m_state, DirectorTransition::fade); });

    m_fadeLength = new QComboBox(this);
    m_fadeLength->setFixedWidth(88);
    for (const auto& [label, seconds] : fadeLengths())
        m_fadeLength->addItem(label, seconds);
    // activated comes only from the user's choice, not from setCurrentIndex, so refresh() does not
    // write the duration back into the state it has just read.
    connect(m_fadeLength, &QComboBox::activated, this,
        [this](int index) { m_state.setFadeDuration(m_fadeLength->itemData(index).toDouble()); });

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(24);

    m_marker = director::makeButton(QStringLiteral("Marker"), QStringLiteral("bookmark"), this);
    m_marker->setToolTip(QStringLiteral("Add a timestamped marker to the Director edit log"));
    connect(m_marker, &QPushButton::clicked, this, [this] { director::addMarker(m_state); });

    auto* monitorOnly = new QHBoxLayout;
    monitorOnly->setSpacing(4);
    monitorOnly->addWidget(new ui::SymbolImage(QStringLiteral("eye"), 12, ui::Tone::secondary(), this));
    monitorOnly->addWidget(new ui::TextLabel(
        QStringLiteral("Monitor only"), ui::textFont(ui::TextStyle::caption), ui::Tone::secondary(), this));

    m_controls = new QWidget(this);
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    controls->addWidget(m_cut);
    controls->addWidget(m_fade);
    controls->addWidget(m_fadeLength);
    controls->addWidget(divider);
    controls->addWidget(m_marker);
    controls->addStretch(1);
    controls->addLayout(monitorOnly);
    // Must stay last: refresh() touches the monitors, the action, the buttons and the picker, and
    // the member pointers are unset until they are assigned above.
    refresh();
}

QSize SwitcherPanel::sizeHint() const
{
    // Height 0 tells place() that the height is open, so the monitors get the full height their
    // pictures need. Each one comes out at exactly its hinted width, as the spacing added here is
    // taken off again there.
    return place(QSize(2 * m_previewMonitor->sizeHint().width() + monitorSpacing, 0)).size;
}

QSize SwitcherPanel::minimumSizeHint() const
{
    // The Preview monitor stands for both, since the two share the width equally.
    const QSize monitor = m_previewMonitor->minimumSizeHint();
    const QSize controls = m_controls->minimumSizeHint();
    return QSize(std::max(2 * monitor.width() + monitorSpacing, controls.width()),
        monitor.height() + monitorSpacing + controls.height());
}

SwitcherPanel::Placement SwitcherPanel::place(QSize size) const
{
    // The monitors share the width and stand at the top, as tall as their
    // pictures at that width need; the controls follow right under them.
    // What height is left over stays below the controls.
    const int controlsHeight = m_controls->sizeHint().height();
    // An odd pixel goes to Program: with a spacing of 10, a width of 811 gives Preview 400 and
    // Program 401, starting at x = 410.
    const int previewWidth = std::max(0, (size.width() - monitorSpacing) / 2);
    const int wanted = DirectorMonitor::heightForScreenWidth(previewWidth, m_previewMonitor->headerHeight());
    const int room = size.height() - monitorSpacing - controlsHeight;
    // When the height is short the monitors give way and the controls keep theirs. With 300
    // wanted, controls of 40 and a spacing of 10, a height of 320 leaves 270 for the monitors; a
    // height of 400 gives them the full 300 and leaves 50 free at the bottom.
    const int monitorHeight = size.height() > 0 ? std::min(wanted, room) : wanted;
    Placement placement;
    placement.preview = QRect(0, 0, previewWidth, monitorHeight);
    placement.program
        = QRect(previewWidth + monitorSpacing, 0, size.width() - previewWidth - monitorSpacing, monitorHeight);
    placement.controls = QRect(0, monitorHeight + monitorSpacing, size.width(), controlsHeight);
    // QRect::bottom() is the last row inside the rectangle, so one more gives the height.
    placement.size = QSize(size.width(), placement.controls.bottom() + 1);
    return placement;
}

void SwitcherPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const Placement placement = place(event->size());
    m_previewMonitor->setGeometry(placement.preview);
    m_programMonitor->setGeometry(placement.program);
    m_controls->setGeometry(placement.controls);
}

void SwitcherPanel::refreshMonitor(DirectorMonitor* monitor, const std::optional<QString>& cameraID) const
{
    monitor->setCamera(director::cameraName(m_state, cameraID));
    // Also called when there is no frame, with a null QImage in its place.
    monitor->setImage(director::previewImage(m_state, cameraID).value_or(QImage()));
    monitor->setRotation(director::previewRotation(m_state, cameraID));
    monitor->setAspect(director::previewAspect(m_state, cameraID));
    monitor->setOnline(director::cameraIsOnline(m_state, cameraID));
    monitor->setRecording(director::cameraIsRecording(m_state, cameraID));
}

void SwitcherPanel::refresh()
{
    const LiveEditTimeline& timeline = m_state.timeline();
    refreshMonitor(m_previewMonitor, timeline.previewCameraID);
    refreshMonitor(m_programMonitor, timeline.programCameraID);

    const bool canTake = director::canTake(m_state);
    // The action and the button are set separately because a clicked connection does not carry the
    // enabled state. Disabling the action is what silences the Space key.
    m_cutAction->setEnabled(canTake);
    m_cut->setEnabled(canTake);
    m_fade->setEnabled(canTake);
    m_marker->setEnabled(timeline.isRunning());

    // Stays -1, which clears the selection, when the state holds a length that is not offered,
    // such as 0.75. Exact comparison works because the picker writes these same values and all
    // four are exact in binary.
    int index = -1;
    for (int i = 0; i < fadeLengths().size(); ++i)
        if (fadeLengths().at(i).second == m_state.fadeDuration())
            index = i;
    // Keeps currentIndexChanged from reaching listeners that got the picker from
    // fadeLengthPicker().
    const QSignalBlocker blocker(m_fadeLength);
    m_fadeLength->setCurrentIndex(index);
}

void SwitcherPanel::showFrame(const QString& cameraID)
{
    const LiveEditTimeline& timeline = m_state.timeline();
    // One camera can be on both monitors, so both are tested; an empty slot matches no camera.
    // Name, rotation and status are left to refresh().
    for (const auto& [monitor, slot] : {std::pair{m_previewMonitor, timeline.previewCameraID},
             std::pair{m_programMonitor, timeline.programCameraID}}) {
        if (slot && text::textEquals(*slot, cameraID))
            monitor->setImage(director::previewImage(m_state, slot).value_or(QImage()));
    }
}

} // namespace orvo
