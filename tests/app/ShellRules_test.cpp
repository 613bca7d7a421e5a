/*
 * Checks the plain rules of the app shell without opening a window: the list of scenes, the texts
 * and path shortening of the settings pane, and the switch that admits loopback cameras. The home
 * folder and the environment are passed in as arguments, so those results do not depend on the
 * machine. The last check is the exception: it sets a variable of the test process and removes it
 * again.
 */
#include "app/DeveloperSwitches.h"
#include "app/SettingsPaneModel.h"
#include "app/WindowScene.h"

#include <gtest/gtest.h>

using namespace orvo;

namespace {

TEST(WindowScenes, DirectorFirstThenLibraryWithTheirTitlesAndSizes)
{
    const QList<WindowScene> expected{
        {QStringLiteral("director"), QStringLiteral("Orvo Director"), QSize(1320, 820)},
        {QStringLiteral("library"), QStringLiteral("Orvo Library"), QSize(1180, 760)},
    };
    // Compares whole lists, so the order counts as well as the titles and sizes.
    EXPECT_EQ(scenes::windowScenes(), expected);
    EXPECT_EQ(scenes::windowScene(QStringLiteral("library")), expected[1]);
    // Identifiers are exact: no scene answers to another spelling.
    for (const char* other : {"", "Director", "LIBRARY", " library", "settings"})
        EXPECT_EQ(scenes::windowScene(QString::fromUtf8(other)), std::nullopt) << other;
}

TEST(SettingsPane, HomeIsAbbreviatedOnlyForWholeFolderNames)
{
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // Each row gives a path, the home folder and the text to show. Both paths are tidied before
    // comparing, so a trailing slash on either makes no difference, and "Videos/../Movies" becomes
    // "Movies". The match must end at a folder boundary: "/home/anna" begins with "/home/ann" but
    // continues with a letter, so it stays whole.
    const Case cases[] = {
        {"/home/ann/Videos/Orvo", "/home/ann", "~/Videos/Orvo"},
        {"/home/ann/.local/share/Orvo", "/home/ann/", "~/.local/share/Orvo"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann/", "/home/ann", "~"},
        // A neighbour whose name starts like the home folder is not inside it.
        {"/home/anna/Videos/Orvo", "/home/ann", "/home/anna/Videos/Orvo"},
        {"/srv/orvo/library", "/home/ann", "/srv/orvo/library"},
        {"/home/ann/Videos/../Movies/Orvo", "/home/ann", "~/Movies/Orvo"},
        // Without a real home folder nothing is abbreviated.
        {"/Videos/Orvo", "/", "/Videos/Orvo"},
        {"/home/ann/Videos", "", "/home/ann/Videos"},
        {"relative/Orvo", "/home/ann", "relative/Orvo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(abbreviatedHomePath(QString::fromUtf8(c.path), QString::fromUtf8(c.home)), QString::fromUtf8(c.shown))
            << c.path << " with home " << c.home;
}

TEST(SettingsPane, TextsNameTheFoldersInUseAndKeepTheFixedWording)
{
    // The arguments are the recordings folder, the library folder and the home folder, in that
    // order; swapping the first two would exchange the two rows.
    const SettingsPaneTexts texts = settingsPaneTexts(QStringLiteral("/home/ann/Videos/Orvo"),
        QStringLiteral("/home/ann/.local/share/Orvo"), QStringLiteral("/home/ann"));
    EXPECT_EQ(texts.storageHeader, QStringLiteral("Storage"));
    EXPECT_EQ(texts.recordingsRow, QStringLiteral("Verified recordings: ~/Videos/Orvo"));
    EXPECT_EQ(texts.libraryRow, QStringLiteral("Library: ~/.local/share/Orvo"));
    EXPECT_EQ(texts.safetyHeader, QStringLiteral("Safety"));
    EXPECT_EQ(
        texts.safetyRow, QStringLiteral("Orvo never deletes phone recordings or overwrites an export directory."));

    // Folders outside the home folder are shown whole.
    const SettingsPaneTexts elsewhere = settingsPaneTexts(
        QStringLiteral("/mnt/media/Orvo"), QStringLiteral("/srv/Orvo"), QStringLiteral("/home/ann"));
    EXPECT_EQ(elsewhere.recordingsRow, QStringLiteral("Verified recordings: /mnt/media/Orvo"));
    EXPECT_EQ(elsewhere.libraryRow, QStringLiteral("Library: /srv/Orvo"));
}

TEST(DeveloperSwitches, LoopbackCamerasOnlyWithTheExactValueOne)
{
    struct Case {
        // Empty means the variable is not set at all, which is a different case from being set to
        // an empty string.
        std::optional<const char*> value;
        bool allowed;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {"1", true},
        {"", false},
        {"0", false},
        {"true", false},
        {"yes", false},
        {" 1", false},
        {"11", false},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        // An unrelated variable keeps the environment from being empty in the unset case.
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        if (c.value)
            environment.insert(QStringLiteral("ORVO_LIVE_ALLOW_LOOPBACK"), QString::fromUtf8(*c.value));
        EXPECT_EQ(developer::allowsLoopbackCameras(environment), c.allowed) << c.value.value_or("(unset)");
        const LiveLinkConfig config = developer::liveLinkConfig(environment);
        // The config must agree with the switch for every row, not only for the one that allows
        // loopback.
        EXPECT_EQ(config.allowLoopbackSenders, c.allowed);
        // Everything else stays as the phones expect it.
        EXPECT_EQ(config.udpPort, 45454);
        EXPECT_EQ(config.multicastGroup, QStringLiteral("239.255.71.42"));
        EXPECT_EQ(config.cameraTCPPort, 45455);
    }
    // The live link itself never reads the environment.
    qputenv("ORVO_LIVE_ALLOW_LOOPBACK", "1");
    // The variable is now set in the real process, yet the production config still refuses
    // loopback; only liveLinkConfig turns the switch into a setting.
    EXPECT_FALSE(LiveLinkConfig::production().allowLoopbackSenders);
    // Removed again so that later tests in the same process do not inherit it.
    qunsetenv("ORVO_LIVE_ALLOW_LOOPBACK");
}

} // namespace
