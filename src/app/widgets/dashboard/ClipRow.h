#pragma once

#include "app/DashboardModel.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace orvo {

namespace ui {
class StatusPill;
class SymbolImage;
class TextLabel;
} // namespace ui
class ElidedLabel;

// One camera recording of the take: where it is, its camera, file and
// phone, its anchor count, and a button that makes its camera the take's
// reference (absent on the reference clip's row).
class ClipRow : public QWidget {
    Q_OBJECT

public:
    ClipRow(const ClipRowModel& model, std::function<void()> makeReference, QWidget* parent = nullptr);

    const ClipRowModel& model() const { return m_model; }
    // Null on the reference clip's row.
    QPushButton* makeReferenceButton() const { return m_makeReference; }
    bool showsReferencePill() const;

private:
    ClipRowModel m_model;
    ui::StatusPill* m_pill = nullptr;
    QPushButton* m_makeReference = nullptr;
};

} // namespace orvo
