#include "director/widgets/DirectorWindow.h"

#include "director/widgets/DirectorColors.h"
#include "director/widgets/DirectorKeyboard.h"
#include "director/widgets/DirectorView.h"
#include "director/widgets/DirectorWindowLifecycle.h"
#include "live/LivePreviewStore.h"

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
    // Live controls only: a disabled slider or selection keeps the style's
    // grey, so that it does not look switched on.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        tinted.setColor(group, QPalette::Highlight, director::accentColor());
        tinted.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(tinted);

    m_view = new DirectorView(*m_state, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    new DirectorWindowLifecycle(*this, *m_state);
    new DirectorKeyboard(*this);
}

DirectorWindow::~DirectorWindow()
{
    // The view reads the state while it goes; it goes first.
    delete m_view;
    // With the view already deleted, signals sent from here can no longer reach it.
    m_state->windowGone();
}

} // namespace orvo
