#include "director/widgets/DirectorWindow.h"

#include "director/widgets/DirectorColors.h"
#include "director/widgets/DirectorView.h"
#include "live/LivePreviewStore.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvo {

DirectorWindow::DirectorWindow(
    DirectorSharedObjects shared, std::unique_ptr<PreviewStreamSource> previews, Clock clock, QWidget* parent)
    : QWidget(parent)
{
    if (!previews)
        previews = std::make_unique<LivePreviewStore>();
    m_state = std::make_unique<DirectorWindowState>(std::move(shared), std::move(previews), std::move(clock));

    setWindowTitle(QStringLiteral("Orvo Director"));
    setMinimumSize(minimumWindowSize);
    resize(defaultWindowSize);
    // The accent of the window's controls: selections, focus and checked
    // segments.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, director::accentColor());
    tinted.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(tinted);

    m_view = new DirectorView(*m_state, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

DirectorWindow::~DirectorWindow()
{
    // The view reads the state while it goes; it goes first.
    delete m_view;
    m_state->windowGone();
}

void DirectorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_state->isShown())
        m_state->windowShown();
}

void DirectorWindow::closeEvent(QCloseEvent* event)
{
    m_state->windowGone();
    QWidget::closeEvent(event);
}

} // namespace orvo
