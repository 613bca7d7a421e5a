#pragma once

#include "director/DirectorWindowState.h"

#include <QWidget>

#include <memory>

namespace orvo {

class DirectorView;
class PreviewStreamSource;

// One "Orvo Director" window: its own state, preview streams and edit log,
// around the shared objects it is given. The previews start when the window
// is first shown and stop when it closes or goes away; a minimised window
// keeps streaming.
class DirectorWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumWindowSize{1050, 690};
    static constexpr QSize defaultWindowSize{1320, 820};

    // With no preview store given, the window makes its own LivePreviewStore.
    explicit DirectorWindow(DirectorSharedObjects shared, std::unique_ptr<PreviewStreamSource> previews = {},
        Clock clock = Clock::system(), QWidget* parent = nullptr);
    ~DirectorWindow() override;

    DirectorWindowState& state() const { return *m_state; }
    DirectorView& view() const { return *m_view; }

private:
    std::unique_ptr<DirectorWindowState> m_state;
    DirectorView* m_view;
};

} // namespace orvo
