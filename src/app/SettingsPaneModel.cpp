/*
 * Builds the settings pane's texts, shortening both folder paths with abbreviatedHomePath.
 */
#include "app/SettingsPaneModel.h"

#include <QDir>

namespace orvo {

QString abbreviatedHomePath(const QString& path, const QString& home)
{
    // Cleaning both sides lets "/home/an/" match "/home/an". With that home, "/home/an/Orvo" loses
    // its first 8 characters and becomes "~/Orvo".
    const QString cleanHome = QDir::cleanPath(home);
    // With the root as home, "~" would stand for the whole disk and shorten nothing.
    if (home.isEmpty() || cleanHome == QLatin1String("/"))
        return path;
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanPath == cleanHome)
        return QStringLiteral("~");
    // Whole folder names only: "/home/ann" is not inside "/home/an".
    if (cleanPath.startsWith(cleanHome + QLatin1Char('/')))
        return QLatin1Char('~') + cleanPath.mid(cleanHome.size());
    // Returned as it was given, not in its cleaned form.
    return path;
}

SettingsPaneTexts settingsPaneTexts(
    const QString& recordingsDirectory, const QString& supportDirectory, const QString& home)
{
    return SettingsPaneTexts{
        .storageHeader = QStringLiteral("Storage"),
        .recordingsRow = QStringLiteral("Verified recordings: ") + abbreviatedHomePath(recordingsDirectory, home),
        .libraryRow = QStringLiteral("Library: ") + abbreviatedHomePath(supportDirectory, home),
        .safetyHeader = QStringLiteral("Safety"),
        .safetyRow = QStringLiteral("Orvo never deletes phone recordings or overwrites an export directory."),
    };
}

} // namespace orvo
