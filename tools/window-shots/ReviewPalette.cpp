/*
 * Makes the colours for the two looks the screenshots are taken in, and the word that marks each
 * look in a file name. Both looks start from the standard palette of a temporary Fusion style; the
 * light one is returned as it is, and the dark one has its roles overwritten.
 */
#include "ReviewPalette.h"

#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace orvo::windowshots {

QPalette fusionPalette(Appearance appearance)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion->standardPalette();
    if (appearance == Appearance::light)
        return palette;
    // The dark desktop palette the window tests review against.
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(232, 232, 236);
    const QColor disabledText(128, 128, 132);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 80, 80));
    // The bevel shades follow from the window colour, whose brightest channel is 48: lighter(150)
    // raises it to 72 and lighter(125) to 60, while darker(120) lowers it to 40 and darker(160) to
    // 30.
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(160));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(90, 160, 240));
    // The two-argument setColor writes a role for every colour group, disabled included, so the
    // greyed text has to be set after those calls or they would overwrite it.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

QString appearanceName(Appearance appearance)
{
    return appearance == Appearance::light ? QStringLiteral("light") : QStringLiteral("dark");
}

} // namespace orvo::windowshots
