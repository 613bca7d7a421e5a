#pragma once

#include "ui/FramedPanel.h"

namespace orvo::ui {

// A titled card around any content: header 36 high, inset 12 at the sides;
// the content inset by 12 and pinned to the top-leading corner; corner
// radius 12. The panel takes ownership of `content`.
class LibraryPanel : public FramedPanel {
    Q_OBJECT
public:
    static const Measures measures;

    LibraryPanel(const QString& title, const QString& icon, QWidget* content, QWidget* parent = nullptr);
};

} // namespace orvo::ui
