/*
 * Builds the top row of the window once and afterwards changes only its two pills. refresh() reads
 * the number of online cameras and the plan state from the window state, turns each into a text
 * and a tone and sets them on the pills. The buttons go the other way and pass their clicks to the
 * same state, so that state must outlive the header.
 */
#include "director/widgets/DirectorHeader.h"

#include "director/DirectorHeaderModel.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/DirectorButtons.h"
#include "director/widgets/DirectorColors.h"
#include "director/widgets/DirectorPainting.h"
#include "live/LiveCameraDiscovery.h"
#include "ui/StatusPill.h"
#include "ui/Surfaces.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo {

DirectorMark::DirectorMark(QWidget* parent) : QWidget(parent)
{
    setFixedSize(38, 38);
}

void DirectorMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor green = ui::Tone::green().resolve(palette());
    // The tinted surface has to come first, since the symbol is painted over it.
    ui::paintRoundedSurface(painter, QRectF(rect()), 9, ui::Tone::green().resolve(palette(), 0.16));
    director::paintSymbol(painter, QRectF(rect()), "video.fill", 20, green);
}

DirectorHeader::DirectorHeader(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    QFont mark = ui::systemFont(20);
    mark.setWeight(QFont::Black);
    titles->addWidget(new ui::TextLabel(QStringLiteral("Orvo DIRECTOR"), mark, ui::Tone::primary(), this));
    titles->addWidget(new ui::TextLabel(QStringLiteral("Live production workspace"),
        ui::textFont(ui::TextStyle::caption), ui::Tone::secondary(), this));

    // The pills start without text, and their colours here are placeholders until refresh() runs
    // at the end of the constructor.
    m_cameraPill = new ui::StatusPill(QString(), ui::Tone::orange(), this);
    m_planPill = new ui::StatusPill(QString(), ui::Tone::secondary(), this);
    m_scan = director::makeButton(QStringLiteral("Scan"), QStringLiteral("arrow.clockwise"), this);
    m_scan->setToolTip(QStringLiteral("Scan the local network for Orvo cameras"));
    m_library = director::makeProminentButton(QStringLiteral("Library"), QStringLiteral("film.stack"), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(new DirectorMark(this), 0, Qt::AlignVCenter);
    row->addLayout(titles);
    // The stretch takes all spare width, which keeps the titles at the left edge and the pills and
    // buttons at the right.
    row->addStretch(1);
    row->addWidget(m_cameraPill, 0, Qt::AlignVCenter);
    row->addWidget(m_planPill, 0, Qt::AlignVCenter);
    row->addWidget(m_scan, 0, Qt::AlignVCenter);
    row->addWidget(m_library, 0, Qt::AlignVCenter);

    // Passing this as the context ends the connection together with the header.
    connect(m_scan, &QPushButton::clicked, this, [this] { m_state.liveDiscovery().rescan(); });
    connect(m_library, &QPushButton::clicked, this, [this] { m_state.openWindow(QStringLiteral("library")); });
    refresh();
}

// The pills show the state as of the last call, so it must be called again after cameras come or
// go or the plan changes.
void DirectorHeader::refresh()
{
    const DirectorPill cameras = director::cameraPill(m_state.onlineCameras().size());
    m_cameraPill->setText(cameras.text);
    m_cameraPill->setColor(director::uiTone(cameras.tone));
    const DirectorPill plan = director::planPill(m_state.planState());
    m_planPill->setText(plan.text);
    m_planPill->setColor(director::uiTone(plan.tone));
}

void DirectorHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::materialColor(ui::Material::bar, palette()));
}

} // namespace orvo
