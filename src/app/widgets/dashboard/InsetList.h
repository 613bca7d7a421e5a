#pragma once

#include <QList>
#include <QScrollArea>

class QVBoxLayout;

namespace orvo {

// A scrolling list of row widgets on a rounded background, rows separated
// by thin lines: the inset list of the dashboard's tabs.
class InsetList : public QScrollArea {
    Q_OBJECT

public:
    explicit InsetList(QWidget* parent = nullptr);

    // Replaces every row; the old rows are deleted once control returns to
    // the event loop (a row's own button may be what caused the change).
    void setRows(const QList<QWidget*>& rows);
    const QList<QWidget*>& rows() const { return m_rows; }

    // Never narrower than its narrowest row with the scroll bar beside it:
    // the list does not scroll sideways, so anything wider would be cut.
    QSize minimumSizeHint() const override;

private:
    QWidget* m_body;
    QVBoxLayout* m_column;
    QList<QWidget*> m_rows;
    QList<QWidget*> m_separators;
};

} // namespace orvo
