#include "director/widgets/ProductionBar.h"

#include "director/DirectorHeaderModel.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/DirectorColors.h"
#include "live/ORVOPreviewNetworkPolicy.h"
#include "store/AppStore.h"
#include "transfer/LANDiscovery.h"
#include "ui/DisplayText.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace orvo {

namespace {

// Letters of the project name and of the take id that stay in sight however
// long the other is.
constexpr int keptProjectLetters = 12;
constexpr int keptTakeLetters = 18;

// A cut label's least width: its first `letters` letters, or all of a
// shorter text.
void keepFirstLetters(ui::TextLabel& label, int letters)
{
    const QFontMetrics metrics(label.font());
    label.setMinimumWidth(std::min(metrics.horizontalAdvance(label.text()) + 2, metrics.averageCharWidth() * letters));
}

QFrame* verticalDivider(int height, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(height);
    return line;
}

} // namespace

ProductionBar::ProductionBar(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setFixedHeight(barHeight);
    const QFont caption = ui::textFont(ui::TextStyle::caption);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(ui::pixelSize(ui::TextStyle::callout));

    // The orange here and the empty texts below last only until refresh() at the end of the
    // constructor.
    m_dot = new ui::SymbolImage(QStringLiteral("circle.fill"), 7, ui::Tone::orange(), this);
    m_network = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::caption, true), ui::Tone::primary(), this);
    m_project = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::callout, true), ui::Tone::primary(), this);
    m_take = new ui::TextLabel(QString(), mono, ui::Tone::secondary(), this);
    m_policy = new ui::TextLabel(QString(), caption, ui::Tone::secondary(), this);
    m_audioNote = new ui::TextLabel(QString(), caption, ui::Tone::secondary(), this);
    m_catalogs = new ui::TextLabel(QString(), caption, ui::Tone::secondary(), this);
    // One line each: a long project name or take id is cut with an ellipsis
    // before anything at the right edge is.
    for (ui::TextLabel* oneLine : {m_project, m_take}) {
        oneLine->setElideMode(Qt::ElideRight);
        oneLine->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the labels off the line that paintEvent() draws: with a height
    // of 34 they get pixel rows 0 to 32 and the line gets row 33.
    row->setContentsMargins(16, 0, 16, 1);
    row->setSpacing(10);
    row->addWidget(m_dot);
    row->addWidget(m_network);
    row->addWidget(verticalDivider(18, this));
    row->addWidget(m_project);
    row->addWidget(m_take);
    // Takes the spare width, so network, project and take stay at the left and the rest at the
    // right edge.
    row->addStretch(1);
    row->addWidget(m_policy);
    row->addWidget(new ui::TextLabel(QStringLiteral("\u2022"), caption, ui::Tone::tertiary(), this));
    row->addWidget(m_audioNote);
    row->addWidget(new ui::TextLabel(QStringLiteral("\u2022"), caption, ui::Tone::tertiary(), this));
    row->addWidget(m_catalogs);
    // Comes last because refresh() writes to the dot and the labels created above.
    refresh();
}

ProductionBarModel ProductionBar::model() const
{
    const std::optional<ORVOProject> project = m_state.store().selectedProject();
    // No selected project is passed on as nullopt, which leaves the text for that case to the
    // model.
    return ProductionBarModel::make(m_state.onlineCameras().size(),
        project ? std::optional<QString>(project->name) : std::nullopt, m_state.plannedTakeID(),
        title(m_state.effectivePreviewPolicy()), m_state.catalogDiscovery().devices().size());
}

void ProductionBar::refresh()
{
    const ProductionBarModel bar = model();
    m_dot->setTone(director::uiTone(bar.dotTone));
    m_network->setText(bar.networkState);
    m_project->setText(ui::oneLine(bar.project));
    m_take->setText(ui::oneLine(bar.take));
    // Each keeps at least its first letters, the take id the more of them:
    // a long name cannot push the take out of sight.
    keepFirstLetters(*m_project, keptProjectLetters);
    keepFirstLetters(*m_take, keptTakeLetters);
    m_policy->setText(bar.policy);
    m_audioNote->setText(bar.audioNote);
    m_catalogs->setText(bar.catalogs);
}

void ProductionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 26)); // black at 10 %
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
}

} // namespace orvo
