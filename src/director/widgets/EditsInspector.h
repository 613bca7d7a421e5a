#pragma once

#include "director/EditDecisionRows.h"

#include <QList>
#include <QWidget>

class QListWidget;
class QStackedLayout;

namespace orvo {

class DirectorWindowState;
class InspectorHeading;

namespace ui {
class CompactEmptyState;
}

// The Edits tab: how many decisions the session holds and one row per
// decision, newest first; "No edits yet" before the first one.
class EditsInspector : public QWidget {
    Q_OBJECT
public:
    explicit EditsInspector(DirectorWindowState& state, QWidget* parent = nullptr);

    void refresh();

    const QList<EditDecisionRow>& rows() const { return m_rows; }
    QListWidget* list() const { return m_list; }
    bool showsEmptyState() const;
    InspectorHeading* heading() const { return m_heading; }

private:
    DirectorWindowState& m_state;
    InspectorHeading* m_heading;
    QStackedLayout* m_pages;
    ui::CompactEmptyState* m_empty;
    QListWidget* m_list;
    QList<EditDecisionRow> m_rows;
};

} // namespace orvo
