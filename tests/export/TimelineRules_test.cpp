/*
 * Checks the text rules that a timeline document is built from: parsing a frame rate, writing
 * times as fractions, escaping attribute values and forming file URLs. Most tests call one
 * DriftEngine or Timeline function over a table of inputs. The last one builds a whole Timeline
 * through oneClip and calls text, to show that bad characters are refused when the document is
 * written.
 */
#include "support/Printing.h"

#include "export/DriftEngine.h"
#include "export/Timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace orvo {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A doubled slash counts as one, and 0x1Ep0 is hexadecimal 1E, or 30, times 2 to the power 0.
// Infinity passes here because it is positive; Placement::snapped is what refuses it.
TEST(TimelineRules, RateTextsThatGiveAPositiveRate)
{
    const struct {
        const char* text;
        double rate;
    } cases[] = {
        {"30", 30},
        {"29.97", 29.97},
        {"30000/1001", 30000.0 / 1001},
        {"24000/1001", 24000.0 / 1001},
        {"1//2", 0.5},
        {"+25", 25},
        {"2.5e1", 25},
        {"0x1Ep0", 30},
        {"60/2", 30},
        {"inf", inf},
        {"infinity/1", inf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriftEngine::fpsValue(QString::fromUtf8(c.text)), c.rate) << c.text;
}

TEST(TimelineRules, RateTextsThatAreRefused)
{
    // In doubles 30/0 would give infinity, which is accepted as a rate, so a zero denominator must
    // be refused in its own right. 1/inf fails because it comes to 0. Spaces are not trimmed, and
    // a leading or trailing slash is an error.
    for (const char* text : {"/30", "30/", "30/0", "0", "-25", "0/1", "-30/1", "a/b/c", "", " 30", "30 ", "30/ 1",
             "nan", "nan/1", "1/nan", "1/inf", "30fps", "30,0", "1/-2", "abc"}) {
        try {
            DriftEngine::fpsValue(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const DriftExportError& error) {
            EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid);
            EXPECT_EQ(error.description(), "Invalid timeline frame rate.") << text;
        }
    }
    // Nothing is read past a NUL, and nothing before it counts as the whole text.
    EXPECT_THROW(DriftEngine::fpsValue(QStringLiteral("30") + QChar(0)), DriftExportError);
}

TEST(TimelineRules, SecondsAreTheLastConvergentWithinAMillion)
{
    // The limit applies to the denominator only. For pi the convergent after 1146408/364913 is
    // 4272943/1360120, which is over a million, so the former is written. 1e-7 would need 10000000
    // and falls back to 0/1. The sign goes on the numerator, negative zero loses it, and values
    // that are not finite give a plain 0s.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0 / 30, "1/30s"},
        {1 / (30000.0 / 1001), "1001/30000s"},
        {1 / 29.97, "100/2997s"},
        {1 / (24000.0 / 1001), "1001/24000s"},
        {1.0 / 25, "1/25s"},
        {0, "0/1s"},
        {-0.0, "0/1s"},
        {3, "3/1s"},
        {2.5, "5/2s"},
        {-0.5, "-1/2s"},
        {0.1, "1/10s"},
        {1.0 / 3, "1/3s"},
        {38.0 / 30, "19/15s"},
        {std::numbers::pi, "1146408/364913s"},
        {-std::numbers::pi, "-1146408/364913s"},
        {1e-13, "0/1s"},
        {-1e-13, "0/1s"},
        {1e-7, "0/1s"},
        {inf, "0s"},
        {-inf, "0s"},
        {nan, "0s"},
        {1e12, "1000000000000/1s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriftEngine::seconds(c.value), c.text) << c.value;
}

TEST(TimelineRules, SecondsRefuseTimesBeyondSixtyFourBits)
{
    // Whole values up to the int64 range still work; beyond it they are
    // refused in order.
    EXPECT_EQ(DriftEngine::seconds(4e18), "4000000000000000000/1s");
    // Multiplied by the largest denominator this value would overflow int64, but its real fraction
    // has denominator 2 and fits. The range check must look at the fraction itself.
    EXPECT_EQ(DriftEngine::seconds(9.3e12 + 0.5), "18600000000001/2s");
    // The int64 limit is about 9.22e18. Unlike infinity, which is written as 0s, a finite value
    // beyond it throws.
    for (const double value : {9.3e18, -9.3e18, 1e300}) {
        try {
            DriftEngine::seconds(value);
            ADD_FAILURE() << "accepted " << value;
        } catch (const DriftExportError& error) {
            EXPECT_EQ(error.description(), "A timeline time is too large to be written.");
        }
    }
}

TEST(TimelineRules, EscapingForAttributeValues)
{
    // Text that already looks escaped is escaped again, so this must be applied exactly once. Tabs
    // and line breaks become character references, because an XML parser turns literal ones in an
    // attribute into spaces. The apostrophe stays, so values have to stand in double quotes.
    const struct {
        QString text;
        QString escaped;
    } cases[] = {
        {QStringLiteral("Tom & \"Jerry\" <A>"), QStringLiteral("Tom &amp; &quot;Jerry&quot; &lt;A&gt;")},
        {QStringLiteral("&lt;"), QStringLiteral("&amp;lt;")},
        {QStringLiteral("it's"), QStringLiteral("it's")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a&#9;b&#10;c&#13;d")},
        {QStringLiteral("Kamera ü 🎥"), QStringLiteral("Kamera ü 🎥")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriftEngine::xmlEscape(c.text), c.escaped) << c.text.toStdString();
}

TEST(TimelineRules, FileURLsPercentEncodeWhatAPathMayNotHold)
{
    EXPECT_EQ(
        Timeline::fileURL(QStringLiteral("/Volumes/Shoot/cam a/clip.mov")), "file:///Volumes/Shoot/cam%20a/clip.mov");
    // The path is encoded as UTF-8 bytes, so é gives two escapes. A percent sign becomes %25,
    // which means that paths must be passed in unencoded.
    EXPECT_EQ(Timeline::fileURL(QStringLiteral("/m/é#?%[]\"<>\\^`{|}.mov")),
        "file:///m/%C3%A9%23%3F%25%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D.mov");
    // The ampersand is kept, so a URL still needs XML escaping afterwards.
    EXPECT_EQ(Timeline::fileURL(QStringLiteral("/m/!$&'()*+,;=:@~-._.mov")), "file:///m/!$&'()*+,;=:@~-._.mov");
}

// All but the three names is fixed and valid, so a refusal can only come from one of them.
Timeline oneClip(const QString& projectName, const QString& takeId, const QString& cameraId)
{
    return Timeline{
        .projectName = projectName,
        .takeId = takeId,
        .rate = 30,
        .totalLength = 1,
        .width = 160,
        .height = 90,
        .clips = {Timeline::Clip{cameraId, QStringLiteral("file:///m/a.mov"),
            MediaInfo{.duration = 1, .width = 160, .height = 90, .fps = 30, .hasAudio = false}, Placement{0, 1, 0, 1}}},
    };
}

TEST(TimelineRules, CharactersThatXmlCannotHoldAreRefused)
{
    const QString good = QStringLiteral("ok");
    const struct {
        QString text;
        bool allowed;
    } cases[] = {
        {QStringLiteral("tab\tline\nreturn\r"), true},
        {QStringLiteral("\u0085 \u00a0 \ufffd"), true},
        {QStringLiteral("🎥"), true},
        {QStringLiteral("nul") + QChar(0), false},
        {QStringLiteral("bell\a"), false},
        {QStringLiteral("escape\x1b"), false},
        {QString(QChar(0xFFFE)), false},
        {QString(QChar(0xFFFF)), false},
        {QString(QChar(0xD800)), false}, // lone high surrogate
        {QString(QChar(0xDC00)) + QChar(0xD800), false},
    };
    for (const auto& c : cases) {
        // Puts the text into the project name, the take id and the camera id in turn, with the
        // other two good. Building the Timeline checks nothing; text is what throws.
        for (int field = 0; field < 3; ++field) {
            const Timeline timeline
                = oneClip(field == 0 ? c.text : good, field == 1 ? c.text : good, field == 2 ? c.text : good);
            if (c.allowed) {
                EXPECT_NO_THROW(timeline.text()) << field;
            } else {
                EXPECT_THROW(timeline.text(), DriftExportError) << field;
            }
        }
    }
    try {
        oneClip(QStringLiteral("a\x01"), good, good).text();
    } catch (const DriftExportError& error) {
        EXPECT_EQ(error.description(), "The project name holds a character that the timeline cannot store.");
    }
}

} // namespace
} // namespace orvo
