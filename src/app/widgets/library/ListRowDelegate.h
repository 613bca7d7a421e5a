#pragma once

#include "ui/TextStyle.h"

#include <QStyledItemDelegate>

namespace orvo {

// Draws the rows of the project and take lists: a symbol image in its tone,
// then a bold one-line title over a dimmed detail line. A row marked as a
// placeholder ("No takes yet") shows only its title, dimmed.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role {
        detailRole = Qt::UserRole + 1,
        symbolRole,
        toneRole, // ViewTone as int
        idRole,
        placeholderRole,
    };

    struct Measures {
        int iconSpacing;
        int lineSpacing;
        int verticalPadding;
        int iconSize;
        ui::TextStyle titleStyle;
        ui::TextStyle detailStyle;
    };

    explicit ListRowDelegate(const Measures& measures, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Measures m_measures;
};

} // namespace orvo
