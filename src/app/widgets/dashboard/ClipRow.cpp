/*
 * Builds a row's widgets once and afterwards only moves them between three arrangements as the
 * width changes. The constructor tries out each arrangement and records the width it needs;
 * resizeEvent looks the current width up in those figures and rearranges when the answer differs.
 * Rows of one list go through arrangeAlike after construction, which gives them the same figures,
 * so that they switch together at equal widths.
 */
#include "app/widgets/dashboard/ClipRow.h"

#include "app/widgets/LinkButton.h"
#include "app/widgets/ViewToneColor.h"
#include "ui/ElidingText.h"
#include "ui/StatusPill.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace orvo {

namespace {

// Widest first, because fittingArrangement takes the first one that fits. The enum values also
// index the three slots of m_neededWidth.
constexpr ClipRow::Arrangement arrangements[]
    = {ClipRow::Arrangement::oneLine, ClipRow::Arrangement::buttonBelow, ClipRow::Arrangement::factsBelow};

// Room the names get before the status moves under them, so that a file
// name reads as more than a few letters and an ellipsis.
constexpr int comfortableNamesWidth = 160;
// The camera id keeps this much of its width while the file and phone names
// give way.
constexpr int keptCameraWidth = 96;

} // namespace

ClipRow::ClipRow(const ClipRowModel& model, std::function<void()> makeReference, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(10, 10, 10, 10);
    m_row->setSpacing(12);

    auto* symbol
        = new ui::SymbolImage(model.symbol, ui::pixelSize(ui::TextStyle::title3) + 5, uiTone(model.symbolTone));
    // A fixed column, so that the names start at the same place whatever the symbol's own width
    // is.
    symbol->setFixedWidth(28);
    m_row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_text = new QBoxLayout(QBoxLayout::LeftToRight);
    m_row->addLayout(m_text, 1);

    m_names = new QVBoxLayout;
    m_names->setSpacing(3);
    auto* cameraLine = new QHBoxLayout;
    cameraLine->setSpacing(8);
    // The camera id is what tells the rows apart.
    auto* camera = ui::elidingLabel(model.cameraId, ui::textFont(ui::TextStyle::headline));
    // An id 60 px wide keeps 62 px and is never cut; one 200 px wide may shrink to 96.
    camera->setMinimumWidth(std::min(camera->fontMetrics().horizontalAdvance(model.cameraId) + 2, keptCameraWidth));
    cameraLine->addWidget(camera, 0);
    if (model.showsReferencePill) {
        m_pill = new ui::StatusPill(QStringLiteral("REFERENCE"), ui::Tone::green());
        cameraLine->addWidget(m_pill, 0, Qt::AlignVCenter);
    }
    cameraLine->addStretch(1);
    m_names->addLayout(cameraLine);
    m_names->addWidget(ui::elidingLabel(model.fileName, ui::textFont(ui::TextStyle::caption), ui::Tone::secondary()));
    if (model.deviceName)
        m_names->addWidget(
            ui::elidingLabel(*model.deviceName, ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary()));
    m_text->addLayout(m_names, 1);

    m_facts = new QVBoxLayout;
    m_facts->setSpacing(4);
    auto* location = new ui::TextLabel(model.locationText, ui::textFont(ui::TextStyle::caption));
    auto* anchors = new ui::TextLabel(model.anchorsText, ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary());
    m_location = location;
    m_anchors = anchors;
    m_facts->addWidget(location, 0, Qt::AlignRight);
    m_facts->addWidget(anchors, 0, Qt::AlignRight);
    m_text->addLayout(m_facts);

    if (model.offersMakeReference) {
        m_makeReference = new LinkButton(QStringLiteral("Use as reference"), libraryAccentColor());
        // An empty callback is accepted: the click then does nothing.
        connect(m_makeReference, &QAbstractButton::clicked, this, [action = std::move(makeReference)] {
            if (action)
                action();
        });
        m_text->addWidget(m_makeReference, 0, Qt::AlignVCenter);
    }

    // Each arrangement measured once; the names' share of a wider one
    // includes their comfortable room, the last one only their minimum.
    const int namesRoom
        = std::max(0, std::min(m_names->sizeHint().width(), comfortableNamesWidth) - m_names->minimumSize().width());
    // The names' minimum is already part of the row's minimum width, so only the rest is added: a
    // hint of 240 and a minimum of 100 give min(240, 160) - 100 = 60 extra pixels.
    for (const Arrangement arrangement : arrangements) {
        arrange(arrangement);
        m_neededWidth[size_t(arrangement)]
            = m_row->minimumSize().width() + (arrangement == Arrangement::factsBelow ? 0 : namesRoom);
    }
    // Kept apart from the table, because arrangeAlike overwrites that with the list's maxima while
    // this stays the row's own minimum.
    m_minimumWidth = m_neededWidth[size_t(Arrangement::factsBelow)];
    // Measuring left the row in factsBelow; it starts on one line until a resize decides.
    arrange(Arrangement::oneLine);
}

void ClipRow::arrange(Arrangement arrangement)
{
    m_arrangement = arrangement;
    const bool below = arrangement == Arrangement::factsBelow;
    m_text->setDirection(below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_text->setSpacing(below ? 6 : 12);
    m_text->setStretchFactor(m_names, below ? 0 : 1);
    const Qt::Alignment side = below ? Qt::AlignLeft : Qt::AlignRight;
    m_facts->setAlignment(m_location, side);
    m_facts->setAlignment(m_anchors, side);
    if (m_makeReference) {
        // The button sits in one of the two layouts. Removing it from the one that does not hold
        // it has no effect, so the previous arrangement need not be known.
        m_text->removeWidget(m_makeReference);
        m_facts->removeWidget(m_makeReference);
        if (arrangement == Arrangement::oneLine)
            m_text->addWidget(m_makeReference, 0, Qt::AlignVCenter);
        else
            m_facts->addWidget(m_makeReference, 0, side);
    }
    // A nested layout's change leaves the outer one's measures cached.
    m_text->invalidate();
    m_row->invalidate();
}

// Gives every row the largest need per arrangement. Rows needing 500/400/250 and 450/420/260 both
// end with 500/420/260, so at 430 px both take buttonBelow, though the first alone would have
// managed that from 400.
void ClipRow::arrangeAlike(const QList<ClipRow*>& rows)
{
    std::array<int, 3> needed{};
    for (const ClipRow* row : rows) {
        for (size_t i = 0; i < needed.size(); ++i)
            needed[i] = std::max(needed[i], row->m_neededWidth[i]);
    }
    for (ClipRow* row : rows) {
        row->m_neededWidth = needed;
        const Arrangement fitting = row->fittingArrangement(row->width());
        if (fitting != row->m_arrangement) {
            row->arrange(fitting);
            row->updateGeometry();
        }
    }
}

ClipRow::Arrangement ClipRow::fittingArrangement(int width) const
{
    for (const Arrangement arrangement : arrangements) {
        if (width >= m_neededWidth[size_t(arrangement)])
            return arrangement;
    }
    // Narrower than the last figure there is nothing tighter to fall back on.
    return Arrangement::factsBelow;
}

QSize ClipRow::minimumSizeHint() const
{
    return QSize(m_minimumWidth, m_row->minimumSize().height());
}

void ClipRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const Arrangement fitting = fittingArrangement(width());
    // The choice depends on the width alone, so the height change requested below comes back here
    // with the same answer and stops.
    if (fitting == m_arrangement)
        return;
    arrange(fitting);
    // The height changes with the arrangement.
    updateGeometry();
    // Places the children within this resize instead of waiting for the posted layout request.
    m_row->activate();
}

bool ClipRow::showsReferencePill() const
{
    return m_pill != nullptr;
}

} // namespace orvo
