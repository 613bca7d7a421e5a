#include "app/widgets/dashboard/ClipRow.h"

#include "app/widgets/ElidedLabel.h"
#include "app/widgets/ViewToneColor.h"
#include "ui/StatusPill.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo {

ClipRow::ClipRow(const ClipRowModel& model, std::function<void()> makeReference, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* row = new QHBoxLayout(this);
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
    cameraLine->addWidget(new ElidedLabel(model.cameraId, ui::textFont(ui::TextStyle::headline)), 0);
    if (model.showsReferencePill) {
        m_pill = new ui::StatusPill(QStringLiteral("REFERENCE"), ui::Tone::green());
        cameraLine->addWidget(m_pill, 0, Qt::AlignVCenter);
    }
    cameraLine->addStretch(1);
    names->addLayout(cameraLine);
    names->addWidget(new ElidedLabel(model.fileName, ui::textFont(ui::TextStyle::caption), ui::Tone::secondary()));
    if (model.deviceName)
        names->addWidget(
            new ElidedLabel(*model.deviceName, ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary()));
    row->addLayout(names, 1);

    auto* facts = new QVBoxLayout;
    facts->setSpacing(4);
    auto* location = new ui::TextLabel(model.locationText, ui::textFont(ui::TextStyle::caption));
    auto* anchors = new ui::TextLabel(model.anchorsText, ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary());
    location->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    anchors->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    facts->addWidget(location, 0, Qt::AlignRight);
    facts->addWidget(anchors, 0, Qt::AlignRight);
    row->addLayout(facts);

    if (model.offersMakeReference) {
        m_makeReference = new QPushButton(QStringLiteral("Use as reference"));
        m_makeReference->setFlat(true);
        m_makeReference->setAutoDefault(false);
        m_makeReference->setCursor(Qt::PointingHandCursor);
        QPalette accent = m_makeReference->palette();
        accent.setColor(QPalette::ButtonText, libraryAccentColor());
        m_makeReference->setPalette(accent);
        connect(m_makeReference, &QPushButton::clicked, this, [action = std::move(makeReference)] {
            if (action)
                action();
        });
        row->addWidget(m_makeReference, 0, Qt::AlignVCenter);
    }
}

bool ClipRow::showsReferencePill() const
{
    return m_pill != nullptr;
}

} // namespace orvo
