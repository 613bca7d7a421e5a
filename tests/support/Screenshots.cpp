/*
 * Gives widget tests a fixed Fusion look, with palettes taken from the windowshots code, and saves
 * widgets as PNG files. Both need a running QApplication.
 */
#include "support/Screenshots.h"

#include "ReviewPalette.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace orvo::test {

QPalette fusionPalette(Appearance appearance)
{
    return windowshots::fusionPalette(
        appearance == Appearance::light ? windowshots::Appearance::light : windowshots::Appearance::dark);
}

void useFusion(Appearance appearance)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(fusionPalette(appearance));
}

QString appearanceName(Appearance appearance)
{
    return appearance == Appearance::light ? QStringLiteral("light") : QStringLiteral("dark");
}

QString saveScreenshot(QWidget& widget, const QString& name, QSize size)
{
    // Test executables live in <build>/tests/<folder>.
    const QString folder
        = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../screenshots"));
    QDir().mkpath(folder);
    // Has to be set before show(), which then lays the widget out as visible without opening a
    // window.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    // The default QSize() is -1 by -1 and so invalid; 0 by 0 counts as valid and is used as given.
    widget.resize(size.isValid() ? size : widget.sizeHint());
    widget.show();
    QCoreApplication::processEvents();
    const QString path = QDir(folder).absoluteFilePath(name + QStringLiteral(".png"));
    const QPixmap shot = widget.grab();
    // A failed write marks the test as failed but does not stop it, and the path is returned all
    // the same.
    EXPECT_TRUE(shot.save(path)) << "could not write " << path.toStdString();
    return QDir::cleanPath(path);
}

} // namespace orvo::test
