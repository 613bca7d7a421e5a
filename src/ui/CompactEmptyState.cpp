/*
 * Supplies the small measures and leaves all building to EmptyStateBase, which reads them during
 * construction only and keeps no reference to them.
 */
#include "ui/CompactEmptyState.h"

namespace orvo::ui {

const EmptyStateBase::Measures CompactEmptyState::measures = {
    .spacing = 8,
    .imageSize = 28,
    .titleStyle = TextStyle::headline,
    .titleBold = true,
    .detailStyle = TextStyle::caption,
    .inset = 20,
};

CompactEmptyState::CompactEmptyState(const QString& title, const QString& icon, const QString& detail, QWidget* parent)
    : EmptyStateBase(measures, title, icon, detail, parent)
{ }

} // namespace orvo::ui
