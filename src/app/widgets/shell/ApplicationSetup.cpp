#include "app/widgets/shell/ApplicationSetup.h"

#include "app/LibraryLock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStyleFactory>

#include <cstdio>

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

void tellAlreadyRunning()
{
    std::fprintf(stderr, "%s\n", qPrintable(LibraryLock::alreadyRunningText));
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), LibraryLock::alreadyRunningText);
}

} // namespace orvo
