#pragma once

#include <QString>

namespace orvo {

// The texts of the settings pane: where the library and the verified
// recordings really are, and the safety promise.
struct SettingsPaneTexts {
    QString storageHeader;
    QString recordingsRow;
    QString libraryRow;
    QString safetyHeader;
    QString safetyRow;

    friend bool operator==(const SettingsPaneTexts&, const SettingsPaneTexts&) = default;
};

// `path` with the home folder written "~": the home folder itself is "~",
// anything inside it "~/..."; any other path, or any path when `home` is
// empty or the root, stays as it is.
QString abbreviatedHomePath(const QString& path, const QString& home);

SettingsPaneTexts settingsPaneTexts(
    const QString& recordingsDirectory, const QString& supportDirectory, const QString& home);

} // namespace orvo
