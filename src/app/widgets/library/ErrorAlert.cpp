/*
 * Keeps at most one message box in step with the store's error text. A change of that text runs
 * sync(), which opens, retexts or closes the box; when the user closes it, dismissed() clears the
 * text. Showing the window or changing sheets does not trigger sync() here, so the owner has to
 * call it then.
 */
#include "app/widgets/library/ErrorAlert.h"

#include "store/AppStore.h"

#include <QMessageBox>

namespace orvo {

ErrorAlert::ErrorAlert(AppStore& store, QWidget& window, std::function<QWidget*()> topSheet, QObject* parent)
    : QObject(parent), m_store(store), m_window(window), m_topSheet(std::move(topSheet))
{
    connect(&m_store, &AppStore::errorMessageChanged, this, &ErrorAlert::sync);
}

QMessageBox* ErrorAlert::box() const
{
    return m_box;
}

void ErrorAlert::sync()
{
    const std::optional<QString>& message = m_store.errorMessage();
    if (!message) {
        closeQuietly();
        return;
    }
    // Shown with the window, not before it: a window that is being set up
    // shows a pending failure when it first appears.
    if (!m_window.isVisible())
        return;
    QWidget* sheet = m_topSheet ? m_topSheet() : nullptr;
    QWidget* parent = sheet ? sheet : &m_window;
    // The box is modal to its parent, so when another sheet is on top it is closed and opened anew
    // there.
    if (m_box && m_box->parentWidget() != parent)
        closeQuietly();
    if (m_box) {
        m_box->setText(*message);
        return;
    }
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Orvo"));
    // Store and phone texts are never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(*message);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QDialog::finished, this, &ErrorAlert::dismissed);
    m_box = box;
    // open() returns at once; the result arrives later through finished().
    box->open();
}

void ErrorAlert::dismissed()
{
    if (m_box) {
        m_box->disconnect(this);
        m_box->deleteLater();
        m_box = nullptr;
    }
    if (m_store.errorMessage())
        m_store.setErrorMessage(std::nullopt);
}

void ErrorAlert::closeQuietly()
{
    if (!m_box)
        return;
    QMessageBox* box = m_box;
    m_box = nullptr;
    // Must come before done(), whose finished() signal would otherwise run dismissed() and clear a
    // message that is still to be shown on another sheet.
    box->disconnect(this);
    box->done(QMessageBox::Ok);
    box->deleteLater();
}

} // namespace orvo
