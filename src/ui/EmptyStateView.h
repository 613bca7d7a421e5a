#pragma once

#include "ui/EmptyStateBase.h"

namespace orvo::ui {

// The large empty-state message: a 42-pixel image, a bold title 2 title and a
// body-sized detail, 12 apart, inset by 30, centred in all the space offered.
class EmptyStateView : public EmptyStateBase {
    Q_OBJECT
public:
    static const Measures measures;

    EmptyStateView(const QString& title, const QString& systemImage, const QString& detail, QWidget* parent = nullptr);
};

} // namespace orvo::ui
