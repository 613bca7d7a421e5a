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
    // No display name: Qt would append it to every window title, and the
    // titles name the product themselves.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvo-desktop"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

} // namespace orvo
