/*
 * Stacks a fixed-height header, a divider and a content area, and paints the rounded surface
 * behind them. The constructor builds the layout and fixes how the content is placed; the setters
 * afterwards change only the header's widgets. The measures are copied because painting still
 * needs the corner radius later.
 */
#include "ui/FramedPanel.h"

#include "ui/Surfaces.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/Tone.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::ui {

namespace {

// A 1-pixel line across the full width, in the separator colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Tone::primary().resolve(palette(), 0.12));
    }
};

// Chooses the layout flags for the content. In a Qt layout an axis without a flag is filled, while
// a flag holds the widget to its size hint at that edge or centre. A Preferred width can grow but
// does not expand, so topLeading lets it fill the row, whereas center keeps it at its hint in the
// middle. A Preferred height gets a flag in both placements.
Qt::Alignment contentAlignment(const QWidget& content, FramedPanel::Placement placement)
{
    Qt::Alignment alignment;
    const QSizePolicy policy = content.sizePolicy();
    if (placement == FramedPanel::Placement::center) {
        if (!(policy.horizontalPolicy() & QSizePolicy::ExpandFlag))
            alignment |= Qt::AlignHCenter;
    } else if (!(policy.horizontalPolicy() & QSizePolicy::GrowFlag)) {
        alignment |= Qt::AlignLeft;
    }
    if (!(policy.verticalPolicy() & QSizePolicy::ExpandFlag))
        alignment |= placement == FramedPanel::Placement::center ? Qt::AlignVCenter : Qt::AlignTop;
    return alignment;
}

} // namespace

// Null content is replaced by an empty widget, so the layout code below and content() have a
// widget to work with.
FramedPanel::FramedPanel(const Measures& measures, const QString& title, const QString& subtitle,
    const QString& symbolName, QWidget* content, QWidget* parent)
    : QWidget(parent), m_measures(measures), m_content(content ? content : new QWidget)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    const QFont captionBold = textFont(TextStyle::caption, true);
    m_header = new QWidget(this);
    m_header->setFixedHeight(measures.headerHeight);
    // The symbol is 3 pixels larger than the caption text. pixelSize() is -1 for a font sized in
    // points, so textFont has to size this one in pixels.
    m_symbol = new SymbolImage(symbolName, captionBold.pixelSize() + 3, Tone::primary(), m_header);
    m_title = new TextLabel(title, captionBold, Tone::primary(), m_header);
    m_subtitle = new TextLabel(subtitle, textFont(TextStyle::caption), Tone::secondary(), m_header);
    m_subtitle->setVisible(!subtitle.isEmpty());
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(measures.headerSideInset, 0, measures.headerSideInset, 0);
    headerRow->setSpacing(8);
    // A row of its own keeps symbol and title 5 apart, while the subtitle stays 8 away from them.
    auto* label = new QHBoxLayout;
    label->setSpacing(5);
    label->addWidget(m_symbol, 0, Qt::AlignVCenter);
    label->addWidget(m_title, 0, Qt::AlignVCenter);
    headerRow->addLayout(label);
    headerRow->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);

    auto* area = new QGridLayout;
    area->setContentsMargins(
        measures.contentInset, measures.contentInset, measures.contentInset, measures.contentInset);
    // Makes the panel the owner of the content. Its size policy is read once, on the next line, so
    // a widget must have its final policy before it is passed in.
    m_content->setParent(this);
    area->addWidget(m_content, 0, 0, contentAlignment(*m_content, measures.placement));
    area->setRowStretch(0, 1);
    area->setColumnStretch(0, 1);

    auto* stack = new QVBoxLayout(this);
    // Without margins or spacing the divider touches the header and reaches both sides of the
    // panel.
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_header);
    stack->addWidget(new Divider(this));
    stack->addLayout(area, 1);
}

void FramedPanel::setTitle(const QString& title)
{
    m_title->setText(title);
}

void FramedPanel::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    // A hidden widget takes neither width nor spacing in the row, so visibility has to follow the
    // text on each change.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void FramedPanel::setSymbol(const QString& symbolName)
{
    m_symbol->setSymbol(symbolName);
}

QString FramedPanel::title() const
{
    return m_title->text();
}

QString FramedPanel::subtitle() const
{
    return m_subtitle->text();
}

QString FramedPanel::symbolName() const
{
    return m_symbol->symbolName();
}

void FramedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRoundedSurface(painter, QRectF(rect()), m_measures.cornerRadius, materialColor(Material::regular, palette()),
        outlineColor(palette()));
}

} // namespace orvo::ui
