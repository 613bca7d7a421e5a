#include "app/widgets/dashboard/ClipRow.h"

#include "app/widgets/ElidingText.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/ViewToneColor.h"
#include "ui/StatusPill.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace orvo {

ClipRow::ClipRow(const ClipRowModel& model, std::function<void()> makeReference, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* row = m_row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);

    auto* symbol
        = new ui::SymbolImage(model.symbol, ui::pixelSize(ui::TextStyle::title3) + 5, uiTone(model.symbolTone));
    symbol->setFixedWidth(28);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    auto* cameraLine = new QHBoxLayout;
    cameraLine->setSpacing(8);
    // The camera id is what tells the rows apart: it keeps its width, up to
    // a point, while the file and phone names give way.
    auto* camera = elidingLabel(model.cameraId, ui::textFont(ui::TextStyle::headline));
    camera->setMinimumWidth(std::min(camera->fontMetrics().horizontalAdvance(model.cameraId) + 2, 120));
    cameraLine->addWidget(camera, 0);
    if (model.showsReferencePill) {
        m_pill = new ui::StatusPill(QStringLiteral("REFERENCE"), ui::Tone::green());
        cameraLine->addWidget(m_pill, 0, Qt::AlignVCenter);
    }
    cameraLine->addStretch(1);
    names->addLayout(cameraLine);
    names->addWidget(elidingLabel(model.fileName, ui::textFont(ui::TextStyle::caption), ui::Tone::secondary()));
    if (model.deviceName)
        names->addWidget(elidingLabel(*model.deviceName, ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary()));
    row->addLayout(names, 1);

    auto* facts = m_facts = new QVBoxLayout;
    facts->setSpacing(4);
    auto* location = new ui::TextLabel(model.locationText, ui::textFont(ui::TextStyle::caption));
    auto* anchors = new ui::TextLabel(model.anchorsText, ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary());
    location->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    anchors->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    facts->addWidget(location, 0, Qt::AlignRight);
    facts->addWidget(anchors, 0, Qt::AlignRight);
    row->addLayout(facts);

    if (model.offersMakeReference) {
        m_makeReference = new LinkButton(QStringLiteral("Use as reference"), libraryAccentColor());
        connect(m_makeReference, &QAbstractButton::clicked, this, [action = std::move(makeReference)] {
            if (action)
                action();
        });
        // Measured once in each arrangement: below the wide one's minimum
        // width the button moves under the anchor count.
        m_facts->addWidget(m_makeReference, 0, Qt::AlignRight);
        m_narrowMinimum = m_row->minimumSize();
        m_facts->removeWidget(m_makeReference);
        m_row->addWidget(m_makeReference, 0, Qt::AlignVCenter);
        m_wideMinimumWidth = m_row->minimumSize().width();
    }
}

QSize ClipRow::minimumSizeHint() const
{
    return m_makeReference ? m_narrowMinimum : QWidget::minimumSizeHint();
}

bool ClipRow::isNarrow() const
{
    return m_narrow;
}

void ClipRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_makeReference)
        return;
    const bool narrow = width() < m_wideMinimumWidth;
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    if (narrow) {
        m_row->removeWidget(m_makeReference);
        m_facts->addWidget(m_makeReference, 0, Qt::AlignRight);
    } else {
        m_facts->removeWidget(m_makeReference);
        m_row->addWidget(m_makeReference, 0, Qt::AlignVCenter);
    }
}

bool ClipRow::showsReferencePill() const
{
    return m_pill != nullptr;
}

} // namespace orvo
