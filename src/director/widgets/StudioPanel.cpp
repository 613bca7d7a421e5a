/*
 * Fixes the measures for this kind of panel and hands them, with the caller's texts, icon and
 * content, to the FramedPanel base.
 */
#include "director/widgets/StudioPanel.h"

namespace orvo {

const ui::FramedPanel::Measures StudioPanel::measures = {
    .headerHeight = 34,
    .headerSideInset = 12,
    .contentInset = 10,
    .cornerRadius = 13,
    .placement = Placement::center,
};

StudioPanel::StudioPanel(
    const QString& title, const QString& subtitle, const QString& icon, QWidget* content, QWidget* parent)
    : FramedPanel(measures, title, subtitle, icon, content, parent)
{ }

} // namespace orvo
