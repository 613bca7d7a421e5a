#pragma once

#include "app/DashboardModel.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace orvo {

namespace ui {
class StatusPill;
} // namespace ui
class LinkButton;

// One camera recording of the take: where it is, its camera, file and
// phone, its anchor count, and a button that makes its camera the take's
// reference (absent on the reference clip's row).
class ClipRow : public QWidget {
    Q_OBJECT

public:
    // How the row fits its width, widest first: everything on one line;
    // the button under the anchor count; the status, the anchor count and
    // the button under the names.
    enum class Arrangement { oneLine, buttonBelow, factsBelow };

    ClipRow(const ClipRowModel& model, std::function<void()> makeReference, QWidget* parent = nullptr);

    const ClipRowModel& model() const { return m_model; }
    // Null on the reference clip's row.
    LinkButton* makeReferenceButton() const { return m_makeReference; }
    bool showsReferencePill() const;
    Arrangement arrangement() const { return m_arrangement; }

    // The rows of one list take the same arrangement at their common width,
    // the widest that every one of them fits, so that their statuses and
    // buttons line up.
    static void arrangeAlike(const QList<ClipRow*>& rows);

    // As narrow as the last arrangement allows, as high as the current one.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(Arrangement arrangement);
    Arrangement fittingArrangement(int width) const;

    ClipRowModel m_model;
    ui::StatusPill* m_pill = nullptr;
    LinkButton* m_makeReference = nullptr;
    QHBoxLayout* m_row = nullptr;
    QBoxLayout* m_text = nullptr;
    QVBoxLayout* m_names = nullptr;
    QVBoxLayout* m_facts = nullptr;
    QWidget* m_location = nullptr;
    QWidget* m_anchors = nullptr;
    // The width each arrangement needs before the names are cut short.
    std::array<int, 3> m_neededWidth{};
    int m_minimumWidth = 0;
    Arrangement m_arrangement = Arrangement::oneLine;
};

} // namespace orvo
