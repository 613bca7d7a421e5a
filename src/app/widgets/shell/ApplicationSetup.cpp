/*
 * Gives the process its names and widget style; the names decide where a default-constructed
 * QSettings reads and writes, so this has to run before one is made.
 */
#include "app/widgets/shell/ApplicationSetup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleFactory>

namespace orvo {

void prepareApplication()
{
    // The preview network policy is kept in ~/.config/Orvo/orvo-desktop.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvo"));
    QCoreApplication::setApplicationName(QStringLiteral("orvo-desktop"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvo-desktop"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

} // namespace orvo
