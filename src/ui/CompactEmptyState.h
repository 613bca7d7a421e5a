#pragma once

#include "ui/EmptyStateBase.h"

namespace orvo::ui {

// The compact empty-state message: a 28-pixel image, a headline title and a
// caption detail, 8 apart, inset by 20, centred in all the space offered.
class CompactEmptyState : public EmptyStateBase {
    Q_OBJECT
public:
    static const Measures measures;

    CompactEmptyState(const QString& title, const QString& icon, const QString& detail, QWidget* parent = nullptr);
};

} // namespace orvo::ui
