#pragma once

#include "app/DashboardModel.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace orvo {

namespace ui {
class StatusPill;
class SymbolImage;
class TextLabel;
} // namespace ui
class LinkButton;

// One camera recording of the take: where it is, its camera, file and
// phone, its anchor count, and a button that makes its camera the take's
// reference (absent on the reference clip's row).
class ClipRow : public QWidget {
    Q_OBJECT

public:
    ClipRow(const ClipRowModel& model, std::function<void()> makeReference, QWidget* parent = nullptr);

    const ClipRowModel& model() const { return m_model; }
    // Null on the reference clip's row.
    LinkButton* makeReferenceButton() const { return m_makeReference; }
    bool showsReferencePill() const;
    // The row is too narrow for the button beside the anchor count, so it
    // stands below it.
    bool isNarrow() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ClipRowModel m_model;
    ui::StatusPill* m_pill = nullptr;
    LinkButton* m_makeReference = nullptr;
    QHBoxLayout* m_row = nullptr;
    QVBoxLayout* m_facts = nullptr;
    QSize m_narrowMinimum;
    int m_wideMinimumWidth = 0;
    bool m_narrow = false;
};

} // namespace orvo
