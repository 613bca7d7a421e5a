#pragma once

#include "app/DashboardModel.h"

#include <QWidget>

class QProgressBar;

namespace orvo {

namespace ui {
class LineLimitedLabel;
class TextLabel;
} // namespace ui

// One download row: the clip's name and phase, a progress bar and the
// row's message on up to two lines (its line stays even when the message is
// empty).
class TransferRow : public QWidget {
    Q_OBJECT

public:
    explicit TransferRow(const TransferRowModel& model, QWidget* parent = nullptr);

    void setModel(const TransferRowModel& model);
    const TransferRowModel& model() const { return m_model; }
    QProgressBar* progressBar() const { return m_bar; }
    ui::LineLimitedLabel* messageLabel() const { return m_message; }

    // The bar's range: progress is shown in steps of a thousandth.
    static constexpr int barMaximum = 1000;

private:
    TransferRowModel m_model;
    ui::TextLabel* m_name;
    ui::TextLabel* m_phase;
    QProgressBar* m_bar;
    ui::LineLimitedLabel* m_message;
};

} // namespace orvo
