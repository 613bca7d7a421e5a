/*
 * Pins down the texts, raw values, mode numbers and selection rules of the live preview. The tests
 * walk tables of inputs and expected results, and the larger tables print the row's text so that a
 * mismatch can be placed. Two small builders make the capabilities for the policy test, while the
 * roster test measures each camera's silence against one fixed time. The tests share no state and
 * can run in any order.
 */
#include "PreviewCameraFixture.h"
#include "live/LivePreviewRoster.h"
#include "live/ORVOPreviewClient.h"
#include "live/ORVOPreviewError.h"
#include "live/ORVOPreviewNetworkPolicy.h"
#include "live/ORVOPreviewProfile.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvo {
namespace {

using Policy = ORVOPreviewNetworkPolicy;
using Kind = ORVOPreviewError::Kind;

TEST(PreviewVocabulary, ErrorsCarryTheirTextAndCompareByCase)
{
    const std::pair<Kind, const char*> cases[] = {
        {Kind::invalidHost, "Invalid camera address"},
        {Kind::connectionFailed, "Preview connection failed"},
        {Kind::transportFailed, "Preview response was incomplete"},
        {Kind::invalidLength, "Preview frame size was rejected"},
        {Kind::invalidJPEG, "Preview frame was not a valid JPEG"},
    };
    for (const auto& [kind, text] : cases) {
        const ORVOPreviewError error(kind);
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(text));
        EXPECT_EQ(userFacingDescription(error), QString::fromUtf8(text));
        EXPECT_STREQ(error.what(), text);
        EXPECT_EQ(error, ORVOPreviewError(kind));
        // Equal errors must hash alike, or a hash container would fail to find one that it holds.
        EXPECT_EQ(qHash(error), qHash(ORVOPreviewError(kind)));
    }
    EXPECT_FALSE(ORVOPreviewError(Kind::invalidHost) == ORVOPreviewError(Kind::invalidJPEG));
}

TEST(PreviewVocabulary, ProfilesAndTransportsParseOnlyTheirExactRawValues)
{
    EXPECT_EQ(rawValue(ORVOPreviewProfile::wall), "wall");
    EXPECT_EQ(rawValue(ORVOPreviewProfile::selected), "selected");
    EXPECT_EQ(persistentMode(ORVOPreviewProfile::wall), 4);
    EXPECT_EQ(legacyMode(ORVOPreviewProfile::wall), 1);
    EXPECT_EQ(persistentMode(ORVOPreviewProfile::selected), 5);
    EXPECT_EQ(legacyMode(ORVOPreviewProfile::selected), 2);
    // The persistent mode comes first and the legacy mode second, so wall gives 4 then 1 and
    // selected gives 5 then 2.
    EXPECT_EQ(ORVOPreviewClient::requestModes(ORVOPreviewProfile::wall), (std::array<quint8, 2>{4, 1}));
    EXPECT_EQ(ORVOPreviewClient::requestModes(ORVOPreviewProfile::selected), (std::array<quint8, 2>{5, 2}));
    EXPECT_EQ(rawValue(ORVOPreviewClient::Transport::persistent), "persistent");
    EXPECT_EQ(rawValue(ORVOPreviewClient::Transport::legacy), "legacy");

    EXPECT_EQ(previewProfileFromRawValue("wall"), ORVOPreviewProfile::wall);
    EXPECT_EQ(previewProfileFromRawValue("selected"), ORVOPreviewProfile::selected);
    EXPECT_EQ(ORVOPreviewClient::transportFromRawValue("persistent"), ORVOPreviewClient::Transport::persistent);
    EXPECT_EQ(ORVOPreviewClient::transportFromRawValue("legacy"), ORVOPreviewClient::Transport::legacy);
    // Parsing neither trims nor folds case, and a mere prefix such as "select" is not enough; a
    // refused text gives an empty result.
    for (const char* text : {"Wall", "WALL", " wall", "wall ", "", "select", "Selected"}) {
        EXPECT_FALSE(previewProfileFromRawValue(QString::fromUtf8(text))) << text;
    }
    for (const char* text : {"Persistent", "persist", "legacy ", "LEGACY", ""}) {
        EXPECT_FALSE(ORVOPreviewClient::transportFromRawValue(QString::fromUtf8(text))) << text;
    }
}

TEST(PreviewVocabulary, PoliciesListTheirTextsInDeclarationOrder)
{
    struct Row {
        Policy policy;
        const char* raw;
        const char* title;
        const char* target;
    };
    const Row rows[] = {
        {Policy::automatic, "automatic", "Auto", "Capability measured"},
        {Policy::performance5GHz, "performance5GHz", "5 GHz Performance", "65\u201370 Mbps usable target"},
        {Policy::conservative24GHz, "conservative24GHz", "2.4 GHz Conservative", "Reduced selected streams"},
    };
    // This has to be an assertion that stops the test, since the loop indexes both lists by the
    // number of rows and would run past a shorter policy list.
    ASSERT_EQ(allPreviewNetworkPolicies.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allPreviewNetworkPolicies[i], rows[i].policy);
        EXPECT_EQ(rawValue(rows[i].policy), QString::fromUtf8(rows[i].raw));
        EXPECT_EQ(title(rows[i].policy), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(target(rows[i].policy), QString::fromUtf8(rows[i].target));
        EXPECT_EQ(previewNetworkPolicyFromRawValue(QString::fromUtf8(rows[i].raw)), rows[i].policy);
    }
    // The dash must be a single character at index 2, right after "65"; had its UTF-8 bytes been
    // read as Latin-1, another character would stand there.
    EXPECT_EQ(target(Policy::performance5GHz).at(2), QChar(0x2013));
    // Titles, other letter cases, shortened names and trailing spaces are refused; only the raw
    // value itself parses.
    for (const char* text : {"Automatic", "AUTOMATIC", "auto", "performance5ghz", "Performance5GHz", "performance",
             "conservative", "conservative24GHz ", "5 GHz Performance", ""}) {
        EXPECT_FALSE(previewNetworkPolicyFromRawValue(QString::fromUtf8(text))) << text;
    }
}

// Either value may be left empty, which stands for a camera that does not advertise it; the
// version is present, so only band and rate decide the outcome.
PreviewCapabilities advertised(std::optional<double> band, std::optional<double> mbps)
{
    PreviewCapabilities capabilities;
    capabilities.version = 1;
    capabilities.wifiBandGHz = band;
    capabilities.usableMbps = mbps;
    return capabilities;
}

// Removes nothing but the version, so a row with passing band and rate shows that the missing
// version alone turns the policy conservative.
PreviewCapabilities unversioned(std::optional<double> band, std::optional<double> mbps)
{
    PreviewCapabilities capabilities = advertised(band, mbps);
    capabilities.version.reset();
    return capabilities;
}

TEST(PreviewVocabulary, EffectivePolicyResolvesAutomaticFromEveryCamerasCapabilities)
{
    // NaN fails every ordered comparison: a test for "at least the limit" turns it down, while
    // rejecting only what is "below the limit" would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        Policy policy;
        QList<PreviewCapabilities> capabilities;
        Policy expected;
    };
    const PreviewCapabilities fast = advertised(5.0, 80.0);
    // A fixed policy is returned whatever the cameras say. Automatic gives performance only when
    // there is at least one camera and each has a version, a band of at least 4.9 and a rate of at
    // least 65. So 4.9 with 65.0 passes, 5.0 with 64.99 does not, and one slow camera behind two
    // fast ones is enough to make the result conservative.
    const Row rows[] = {
        {"no cameras", Policy::automatic, {}, Policy::conservative24GHz},
        {"fixed performance without cameras", Policy::performance5GHz, {}, Policy::performance5GHz},
        {"fixed conservative with fast cameras", Policy::conservative24GHz, {fast, fast}, Policy::conservative24GHz},
        {"fixed performance with slow cameras", Policy::performance5GHz, {advertised(2.4, 20)},
            Policy::performance5GHz},
        {"two fast cameras", Policy::automatic, {fast, fast}, Policy::performance5GHz},
        {"one camera without a version", Policy::automatic, {fast, fast, unversioned(5.0, 80.0)},
            Policy::conservative24GHz},
        {"exactly at both limits", Policy::automatic, {advertised(4.9, 65.0)}, Policy::performance5GHz},
        {"rate just below", Policy::automatic, {advertised(5.0, 64.99)}, Policy::conservative24GHz},
        {"band just below", Policy::automatic, {advertised(4.89, 80.0)}, Policy::conservative24GHz},
        {"band without a rate", Policy::automatic, {advertised(5.0, std::nullopt)}, Policy::conservative24GHz},
        {"rate without a band", Policy::automatic, {advertised(std::nullopt, 80.0)}, Policy::conservative24GHz},
        {"a band that is no number", Policy::automatic, {advertised(nan, 80.0)}, Policy::conservative24GHz},
        {"a rate that is no number", Policy::automatic, {advertised(5.0, nan)}, Policy::conservative24GHz},
        {"the slow camera last", Policy::automatic, {fast, fast, advertised(2.4, 30.0)}, Policy::conservative24GHz},
        {"infinite values pass", Policy::automatic, {advertised(INFINITY, INFINITY)}, Policy::performance5GHz},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(effective(row.policy, row.capabilities), row.expected) << row.what;
    }
}

TEST(PreviewVocabulary, RosterKeepsTheFirstFourOnlineNonDirectorCamerasInGivenOrder)
{
    // Ages are counted back from this fixed moment, so the boundary rows do not depend on how fast
    // the test runs.
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    using previewtest::liveCamera;
    struct Row {
        const char* what;
        QList<LiveCamera> cameras;
        QStringList expected;
    };
    // Cameras are filtered first and cut to four afterwards. In the row with one offline camera, b
    // drops out and e moves up to fourth place; cutting first would leave only a, c and d. The
    // silence limit is exclusive, so 6.499 s is online and 6.5 s is not, and a camera last heard 3
    // s in the future counts as online.
    const Row rows[] = {
        {"six online cameras, never sorted",
            {liveCamera("f", "10.0.0.6", now), liveCamera("b", "10.0.0.2", now), liveCamera("e", "10.0.0.5", now),
                liveCamera("a", "10.0.0.1", now), liveCamera("d", "10.0.0.4", now), liveCamera("c", "10.0.0.3", now)},
            {"f", "b", "e", "a"}},
        {"silent for 6.5 s is offline, just under is online",
            {liveCamera("old", "10.0.0.1", now, 6.5), liveCamera("recent", "10.0.0.2", now, 6.499),
                liveCamera("future", "10.0.0.3", now, -3)},
            {"recent", "future"}},
        {"director in any letter case is left out, untrimmed roles are not",
            {liveCamera("d1", "10.0.0.1", now, 0, "director"), liveCamera("d2", "10.0.0.2", now, 0, "DiReCtOr"),
                liveCamera("d3", "10.0.0.3", now, 0, "directors"), liveCamera("d4", "10.0.0.4", now, 0, " director"),
                liveCamera("d5", "10.0.0.5", now, 0, "")},
            {"d3", "d4", "d5"}},
        {"five cameras with one offline: the four online ones",
            {liveCamera("a", "10.0.0.1", now), liveCamera("b", "10.0.0.2", now, 10), liveCamera("c", "10.0.0.3", now),
                liveCamera("d", "10.0.0.4", now), liveCamera("e", "10.0.0.5", now)},
            {"a", "c", "d", "e"}},
        {"no cameras", {}, {}},
    };
    for (const Row& row : rows) {
        QStringList ids;
        for (const LiveCamera& camera : LivePreviewRoster::eligible(row.cameras, now)) {
            ids.append(camera.id);
        }
        // Comparing lists checks the order as well as the choice of cameras; the set compared next
        // can only check the choice.
        EXPECT_EQ(ids, row.expected) << row.what;
        EXPECT_EQ(
            LivePreviewRoster::eligibleIDs(row.cameras, now), QSet<QString>(row.expected.begin(), row.expected.end()))
            << row.what;
    }
}

} // namespace
} // namespace orvo
