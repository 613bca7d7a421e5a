#pragma once

#include <QComboBox>

namespace orvo::ui {

// A pop-up picker whose closed face cuts a current text too long for it with
// an ellipsis, where the platform style would cut letters off; the list
// shows the items whole. Its minimum width does not follow its items.
class ElidingComboBox : public QComboBox {
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The current text as the closed face shows it at this width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvo::ui
