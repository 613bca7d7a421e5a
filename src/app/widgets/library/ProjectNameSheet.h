#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orvo {

namespace ui {
class TextLabel;
}

// The New project and Rename project sheets: a title, an optional note, the
// name field and "Cancel" beside the default button (Return presses it).
// Window-modal, opened with open(). The sheet only reports what the user
// did; the window's state decides what happens.
class ProjectNameSheet : public QDialog {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString note; // empty: none
        QString action; // the default button
        int width;
    };

    static Texts newProjectTexts();
    static Texts renameProjectTexts();

    ProjectNameSheet(const Texts& texts, QWidget* parent);

    QLineEdit* nameField() const { return m_name; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* actionButton() const { return m_action; }
    // Shows `name` unless the field already holds it (the cursor stays put).
    void showName(const QString& name);

signals:
    void nameEdited(const QString& name);
    void cancelled();
    void confirmed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_name;
    QPushButton* m_cancel;
    QPushButton* m_action;
};

} // namespace orvo
