/*
 * Supplies the large measures for the layout that CompactEmptyState also uses; EmptyStateBase
 * reads them during construction, so later changes need its setters.
 */
#include "ui/EmptyStateView.h"

namespace orvo::ui {

const EmptyStateBase::Measures EmptyStateView::measures = {
    .spacing = 12,
    .imageSize = 42,
    .titleStyle = TextStyle::title2,
    .titleBold = true,
    .detailStyle = TextStyle::body,
    .inset = 30,
};

EmptyStateView::EmptyStateView(const QString& title, const QString& systemImage, const QString& detail, QWidget* parent)
    : EmptyStateBase(measures, title, systemImage, detail, parent)
{ }

} // namespace orvo::ui
