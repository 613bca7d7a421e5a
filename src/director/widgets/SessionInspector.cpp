/*
 * Lets the user pick a project, type a take ID and start a session. What the user enters goes
 * straight to the store or the window state, and refresh() copies their values back into the
 * controls. The two directions must not feed each other, so the project and take handlers listen
 * to signals that programmatic changes do not emit, and refresh() also blocks signals while it
 * writes.
 */
#include "director/widgets/SessionInspector.h"

#include "director/DirectorActions.h"
#include "director/DirectorWindowState.h"
#include "director/SessionInspectorModel.h"
#include "director/widgets/DirectorButtons.h"
#include "director/widgets/InspectorHeading.h"
#include "director/widgets/SafetyNote.h"
#include "store/AppStore.h"
#include "ui/DisplayText.h"
#include "ui/ElidingComboBox.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvo {

namespace {

// Shared by the project box and the take field, so that both line up in the form.
constexpr int fieldWidth = 185;

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

SessionInspector::SessionInspector(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    const QString lockedHelp = QStringLiteral("Unavailable until authenticated camera pairing is implemented");

    m_project = new ui::ElidingComboBox(this);
    m_project->setFixedWidth(fieldWidth);
    m_project->setAccessibleName(QStringLiteral("Project"));
    m_take = new QLineEdit(this);
    m_take->setFixedWidth(fieldWidth);
    m_take->setPlaceholderText(QStringLiteral("take-id"));
    m_take->setAccessibleName(QStringLiteral("Take"));
    // The title stays empty here because refresh(), at the end of the constructor, sets it from
    // whether the timeline is running.
    m_start = director::makeProminentButton(QString(), QString(), this);
    m_start->setToolTip(QStringLiteral("Start a local edit-decision log for the selected project and take"));

    auto* rows = new QFormLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    rows->addRow(new ui::TextLabel(QStringLiteral("Project"), ui::textFont(ui::TextStyle::body)), m_project);
    rows->addRow(new ui::TextLabel(QStringLiteral("Take"), ui::textFont(ui::TextStyle::body)), m_take);

    auto* cameraButtons = new QHBoxLayout;
    for (const QString& label : {QStringLiteral("ARM"), QStringLiteral("\u25CF REC"), QStringLiteral("STOP")}) {
        auto* button = new QPushButton(label, this);
        // The buttons are neither connected nor kept in a member, so nothing in this class enables
        // them later.
        button->setEnabled(false);
        button->setToolTip(lockedHelp);
        cameraButtons->addWidget(button);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(
        new InspectorHeading(QStringLiteral("Production"), QStringLiteral("Project and take setup"), this));
    column->addLayout(rows);
    column->addWidget(m_start);
    column->addWidget(divider(this));
    column->addWidget(new ui::TextLabel(
        QStringLiteral("CAMERA CONTROL"), ui::textFont(ui::TextStyle::caption, true), ui::Tone::secondary(), this));
    column->addLayout(cameraButtons);
    column->addWidget(new ui::SymbolLabel(QStringLiteral("lock.shield"),
        QStringLiteral("Locked until authenticated pairing is available"), ui::textFont(ui::TextStyle::caption),
        ui::Tone::orange(), false, this));
    // Takes the spare height, which keeps the controls at the top and the note at the bottom.
    column->addStretch(1);
    column->addWidget(new SafetyNote(QStringLiteral("info.circle"),
        QStringLiteral("Preview and switch decisions work now. Program output is not a timed production stream yet."),
        this));

    // activated comes from a user's choice, so setCurrentIndex() in refreshProjects() does not
    // lead here. A row whose data is null stands for no project and clears the selection.
    connect(m_project, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_project->itemData(index);
        m_state.store().setSelectedProjectID(id.isNull() ? std::nullopt : std::optional<QString>(id.toString()));
    });
    // Unlike textChanged, textEdited is not emitted by setText(), so the write in refresh() does
    // not come back to the state.
    connect(m_take, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.setPlannedTakeID(text); });
    connect(m_start, &QPushButton::clicked, this, [this] { director::startSession(m_state); });
    refresh();
}

// Compares the box row by row with the current choices and refills it only on a difference, so an
// unrelated refresh leaves the items in place. The current row is set either way, because the
// selection can change while the list stays the same.
void SessionInspector::refreshProjects()
{
    const QList<ProjectChoice> choices = director::projectChoices(m_state.store().library());
    const int index = director::projectChoiceIndex(choices, m_state.store().selectedProjectID());
    // Clearing and refilling moves the current index, and the blocker keeps the box's signals
    // about that from going out until this method returns.
    const QSignalBlocker blocker(m_project);
    bool same = m_project->count() == choices.size();
    for (int i = 0; same && i < choices.size(); ++i) {
        const QVariant id = m_project->itemData(i);
        // Titles are compared in the oneLine() form in which they are added below; against the raw
        // title, one that oneLine() alters would force a refill at every refresh. A null ID
        // matches only a choice without a project ID.
        same = m_project->itemText(i) == ui::oneLine(choices.at(i).title)
            && (id.isNull() ? !choices.at(i).projectID : choices.at(i).projectID == id.toString());
    }
    if (!same) {
        m_project->clear();
        for (const ProjectChoice& choice : choices)
            m_project->addItem(ui::oneLine(choice.title), choice.projectID ? QVariant(*choice.projectID) : QVariant());
    }
    // The index was worked out from the choices, so it is right only now that the rows match them
    // in number and order.
    m_project->setCurrentIndex(index);
}

void SessionInspector::refresh()
{
    refreshProjects();
    // setText() moves the cursor to the end, so it is skipped when the field already holds the
    // state's value. Otherwise a refresh after a keystroke in the middle of the ID would throw the
    // cursor out of place.
    if (m_take->text() != m_state.plannedTakeID()) {
        const QSignalBlocker blocker(m_take);
        m_take->setText(m_state.plannedTakeID());
    }
    // Read once, so that the button's title and its enabled state rest on the same answer.
    const bool running = m_state.timeline().isRunning();
    m_start->setText(director::startButtonTitle(running));
    m_start->setEnabled(
        director::canStartSession(m_state.store().selectedProjectID(), m_state.plannedTakeID(), running));
}

} // namespace orvo
