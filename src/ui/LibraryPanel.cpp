/*
 * Supplies the card's measures and passes an empty subtitle, so the header shows symbol and title
 * until setSubtitle adds one.
 */
#include "ui/LibraryPanel.h"

namespace orvo::ui {

const FramedPanel::Measures LibraryPanel::measures = {
    .headerHeight = 36,
    .headerSideInset = 12,
    .contentInset = 12,
    .cornerRadius = 12,
    .placement = Placement::topLeading,
};

LibraryPanel::LibraryPanel(const QString& title, const QString& icon, QWidget* content, QWidget* parent)
    : FramedPanel(measures, title, QString(), icon, content, parent)
{ }

} // namespace orvo::ui
