/*
 * Builds a name dialog from a set of texts and passes on what the user does as signals. The
 * buttons do not close it: they emit cancelled or confirmed, and the owner closes the dialog and
 * supplies the name through showName().
 */
#include "app/widgets/library/ProjectNameSheet.h"

#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo {

ProjectNameSheet::Texts ProjectNameSheet::newProjectTexts()
{
    return {QStringLiteral("New Orvo Project"), QString(), QStringLiteral("Create"), 420};
}

ProjectNameSheet::Texts ProjectNameSheet::renameProjectTexts()
{
    return {QStringLiteral("Rename Project"),
        QStringLiteral("The stable project ID stays unchanged; the project revision increases."),
        QStringLiteral("Rename"), 440};
}

ProjectNameSheet::ProjectNameSheet(const Texts& texts, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(texts.title);
    setWindowModality(Qt::WindowModal);
    // Only the width is fixed; the height follows the layout, which is taller when there is a
    // note.
    setFixedWidth(texts.width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new ui::TextLabel(texts.title, ui::textFont(ui::TextStyle::title2, true)));
    if (!texts.note.isEmpty()) {
        auto* note = new ui::TextLabel(texts.note, ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
        note->setWordWrap(true);
        column->addWidget(note);
    }
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("Project name"));
    column->addWidget(m_name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_action = new QPushButton(texts.action);
    // Return in the name field presses this button.
    m_action->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    column->addLayout(buttons);

    // textEdited reports typing only, not setText(), so a name put in by showName() is not sent
    // back as an edit.
    connect(m_name, &QLineEdit::textEdited, this, &ProjectNameSheet::nameEdited);
    connect(m_cancel, &QPushButton::clicked, this, &ProjectNameSheet::cancelled);
    connect(m_action, &QPushButton::clicked, this, &ProjectNameSheet::confirmed);
    // Escape and the window's close button are the platform's dismissal.
    connect(this, &QDialog::rejected, this, &ProjectNameSheet::cancelled);
}

void ProjectNameSheet::showName(const QString& name)
{
    // setText() moves the cursor to the end, which would disturb someone typing in the middle of
    // the name.
    if (m_name->text() != name)
        m_name->setText(name);
}

void ProjectNameSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each opening starts in the name field, so Return presses the default
    // button even when Cancel had the focus last time.
    m_name->setFocus(Qt::OtherFocusReason);
}

} // namespace orvo
