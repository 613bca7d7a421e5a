#pragma once

#include <QWidget>

namespace orvo {

// A 1-pixel separator line across its layout slot, in the dimmed text colour.
class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvo
