/*
 * Builds one settings group in its constructor: a title over a box whose rows are text labels. The
 * widgets are made once from the given strings, and the stored copies serve only the accessors, so
 * a changed text needs a new section.
 */
#include "app/widgets/settings/SettingsSection.h"

#include "app/widgets/Divider.h"
#include "ui/Surfaces.h"
#include "ui/TextLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvo {

namespace {

// The box behind a section's rows.
class SectionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Drawn by hand from the current palette, so a repaint after a theme change picks up the new
    // colours.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        ui::paintRoundedSurface(painter, QRectF(rect()), 6, ui::materialColor(ui::Material::regular, palette()),
            ui::outlineColor(palette()));
    }
};

} // namespace

SettingsSection::SettingsSection(const QString& header, const QStringList& rows, QWidget* parent)
    : QWidget(parent), m_header(header), m_rows(rows)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new ui::TextLabel(header, ui::textFont(ui::TextStyle::headline));
    title->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(title);

    auto* box = new SectionBox;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 4, 12, 4);
    boxLayout->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Three rows get two dividers; none stands above the first or below the last.
        if (i > 0)
            boxLayout->addWidget(new Divider);
        auto* row = new ui::TextLabel(rows[i], ui::textFont(ui::TextStyle::body));
        // A long home folder wraps instead of being cut.
        row->setWordWrap(true);
        row->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->setContentsMargins(0, 7, 0, 7);
        boxLayout->addWidget(row);
    }
    layout->addWidget(box);
}

} // namespace orvo
