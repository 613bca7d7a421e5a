#pragma once

#include "app/DashboardModel.h"

#include <QWidget>

class QProgressBar;

namespace orvo {

namespace ui {
class TextLabel;
}

// One download row: the clip's name and phase, a progress bar and the
// row's message (its line stays even when the message is empty).
class TransferRow : public QWidget {
    Q_OBJECT

public:
    explicit TransferRow(const TransferRowModel& model, QWidget* parent = nullptr);

    void setModel(const TransferRowModel& model);
    const TransferRowModel& model() const { return m_model; }
    QProgressBar* progressBar() const { return m_bar; }

    // The bar's range: progress is shown in steps of a thousandth.
    static constexpr int barMaximum = 1000;

private:
    TransferRowModel m_model;
    ui::TextLabel* m_name;
    ui::TextLabel* m_phase;
    QProgressBar* m_bar;
    ui::TextLabel* m_message;
};

} // namespace orvo
