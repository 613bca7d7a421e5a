/*
 * Checks the fit that maps a recording's source time to reference time from a handful of timing
 * anchors. The helpers build anchor sets for a 100 s take, and each test changes one aspect of
 * them. The first test covers refusal, in the order the engine makes its checks; the others cover
 * the correction it returns. That correction either keeps speed 1 with a mean offset, or retimes
 * with the fitted slope when the drift clearly exceeds the uncertainty. A second implementation of
 * the arithmetic guards the exact floating-point result.
 */
#include "export/DriftEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace orvo {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Passes the placement checks for a 100 s take: the first anchor is within 10 s of the start, the
// last within 10 s of the end, and the largest gap is 25 s. The mean is 265 / 5 = 53, which later
// expectations use.
const QList<double> standardSources = {5, 30, 55, 80, 95};

// Anchors at `sources` whose reference time is reference(source), with
// confidence 0.9 and uncertainty 1 ms.
QList<TimingAnchor> anchors(const QList<double>& sources, const std::function<double(double)>& reference)
{
    QList<TimingAnchor> result;
    for (const double s : sources)
        result.append(
            TimingAnchor{.sourceSeconds = s, .referenceSeconds = reference(s), .confidence = 0.9, .uncertaintyMs = 1});
    return result;
}

// A pure 2 s offset with slope 1, the baseline that the refusal cases alter.
QList<TimingAnchor> shifted(const QList<double>& sources = standardSources)
{
    return anchors(sources, [](double s) { return s + 2; });
}

// Reference time runs faster than source time by ppm millionths on top of the 2 s offset; 500 ppm
// adds 50 ms over 100 s.
QList<TimingAnchor> drifting(double ppm)
{
    return anchors(standardSources, [ppm](double s) { return 2 + (1 + ppm / 1e6) * s; });
}

// `standardSources` shifted by 2 s, with one field of one anchor changed.
QList<TimingAnchor> withAnchor(int index, const std::function<void(TimingAnchor&)>& change)
{
    QList<TimingAnchor> result = shifted();
    // The index must lie within the five anchors. The change is made on a fresh list, so cases
    // cannot affect each other.
    change(result[index]);
    return result;
}

// Turns the outcome into a string so that one table can hold refusals and acceptances. It also
// checks that a refusal is of the invalid kind; an exception of another type is not caught and
// fails the test.
std::string refusal(const QList<TimingAnchor>& input, double duration)
{
    try {
        DriftEngine::fit(input, duration);
    } catch (const DriftExportError& error) {
        EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid);
        return error.what();
    }
    return "(accepted)";
}

const std::string needFive = ("Need a positive duration and at least five verified anchors.");
const std::string outside = ("An anchor is outside the accepted media range or confidence limits.");
const std::string notIncreasing = ("Anchors must be strictly increasing in both media timelines.");
const std::string gapTooLarge = ("Anchors leave too much of the middle of the take unverified.");
const std::string notCovering = ("Anchors must cover the beginning and end of the take.");
const std::string noSpan = ("Anchors do not span enough media time.");
const std::string nonlinear = ("Timing is nonlinear or drift is excessive; manual review is required.");
const std::string accepted = ("(accepted)");

struct FitCase {
    const char* name;
    QList<TimingAnchor> anchors;
    double duration;
    std::string expected;
};

// When an input breaks several rules, the earliest check decides the message. The four anchors
// with zero confidence show this: they are refused for their count, not for their confidence. The
// numbers in the table's comments give the position of each check in the engine.
TEST(DriftFit, ChecksRunInOrderAndRefuseWithTheirOwnMessage)
{
    // The late-middle cases bracket a residual limit of 5 ms. Delaying the anchor at 55 pulls the
    // line along, so about 0.799 of the delay remains as residual: 6.2 ms leaves 4.96 ms and
    // passes, while 6.3 ms leaves 5.04 ms and is refused. The drift cases bracket 1000 ppm in the
    // same way.
    const FitCase cases[] = {
        // 1. count and duration, before any anchor is looked at
        {"four anchors", shifted({5, 30, 55, 95}), 100, needFive},
        {"no anchors", {}, 100, needFive},
        {"zero duration", shifted(), 0, needFive},
        {"negative duration", shifted(), -100, needFive},
        {"infinite duration", shifted(), inf, needFive},
        {"NaN duration", shifted(), nan, needFive},
        {"bad anchors but four", withAnchor(0, [](TimingAnchor& a) { a.confidence = 0; }).mid(0, 4), 100, needFive},
        // 3. each anchor, boundaries included
        {"confidence 0.8", withAnchor(1, [](TimingAnchor& a) { a.confidence = 0.8; }), 100, accepted},
        {"confidence 1.0", withAnchor(1, [](TimingAnchor& a) { a.confidence = 1.0; }), 100, accepted},
        {"confidence 0.79", withAnchor(1, [](TimingAnchor& a) { a.confidence = 0.79; }), 100, outside},
        {"confidence 1.01", withAnchor(1, [](TimingAnchor& a) { a.confidence = 1.01; }), 100, outside},
        {"uncertainty 5", withAnchor(1, [](TimingAnchor& a) { a.uncertaintyMs = 5; }), 100, accepted},
        {"uncertainty 5.01", withAnchor(1, [](TimingAnchor& a) { a.uncertaintyMs = 5.01; }), 100, outside},
        {"uncertainty 0", withAnchor(1, [](TimingAnchor& a) { a.uncertaintyMs = 0; }), 100, outside},
        {"negative uncertainty", withAnchor(1, [](TimingAnchor& a) { a.uncertaintyMs = -1; }), 100, outside},
        {"source 0",
            withAnchor(0,
                [](TimingAnchor& a) {
                    // Both times move together, which keeps the 2 s offset and tests nothing but
                    // the lower bound of the range.
                    a.sourceSeconds = 0;
                    a.referenceSeconds = 2;
                }),
            100, accepted},
        {"source -0.001", withAnchor(0, [](TimingAnchor& a) { a.sourceSeconds = -0.001; }), 100, outside},
        {"source at the duration",
            withAnchor(4,
                [](TimingAnchor& a) {
                    // The reference follows again, so the anchor stays on the line and the source
                    // may equal the duration.
                    a.sourceSeconds = 100;
                    a.referenceSeconds = 102;
                }),
            100, accepted},
        {"source past the duration", withAnchor(4, [](TimingAnchor& a) { a.sourceSeconds = 100.001; }), 100, outside},
        {"reference 0", anchors(standardSources, [](double s) { return s - 5; }), 100, accepted},
        {"negative reference", anchors(standardSources, [](double s) { return s - 5.001; }), 100, outside},
        {"NaN source", withAnchor(2, [](TimingAnchor& a) { a.sourceSeconds = nan; }), 100, outside},
        {"NaN reference", withAnchor(2, [](TimingAnchor& a) { a.referenceSeconds = nan; }), 100, outside},
        {"NaN confidence", withAnchor(2, [](TimingAnchor& a) { a.confidence = nan; }), 100, outside},
        {"NaN uncertainty", withAnchor(2, [](TimingAnchor& a) { a.uncertaintyMs = nan; }), 100, outside},
        {"infinite reference", withAnchor(4, [](TimingAnchor& a) { a.referenceSeconds = inf; }), 100, outside},
        {"infinite source", withAnchor(4, [](TimingAnchor& a) { a.sourceSeconds = inf; }), 100, outside},
        // 4. order
        {"equal source times", shifted({5, 30, 30, 80, 95}), 100, notIncreasing},
        {"decreasing reference", withAnchor(2, [](TimingAnchor& a) { a.referenceSeconds = 31; }), 100, notIncreasing},
        {"equal reference times", withAnchor(2, [](TimingAnchor& a) { a.referenceSeconds = 32; }), 100, notIncreasing},
        // 5. gaps: 0.35 of the duration is the largest allowed
        {"gap of exactly 35 s", shifted({5, 10, 20, 55, 90}), 100, accepted},
        {"gap of 36 s", shifted({5, 10, 20, 56, 95}), 100, gapTooLarge},
        // 6. coverage of both ends
        {"first at 10, last at 90", shifted({10, 30, 55, 80, 90}), 100, accepted},
        {"first at 11", shifted({11, 30, 55, 80, 95}), 100, notCovering},
        {"last at 89", shifted({5, 30, 55, 80, 89}), 100, notCovering},
        // 8. spread: squares that vanish below the double range, and
        // weights so large that the means are not numbers
        {"vanishing spread", anchors({0, 0.25e-300, 0.5e-300, 0.75e-300, 1e-300}, [](double s) { return s; }), 1e-300,
            noSpan},
        {"infinite weights", withAnchor(2, [](TimingAnchor& a) { a.uncertaintyMs = 1e-200; }), 100, noSpan},
        // 11. acceptance of the line
        {"2,000 ppm", drifting(2000), 100, nonlinear},
        {"999 ppm", drifting(999), 100, accepted},
        {"1,001 ppm", drifting(1001), 100, nonlinear},
        {"middle 6.2 ms late", withAnchor(2, [](TimingAnchor& a) { a.referenceSeconds += 0.0062; }), 100, accepted},
        {"middle 6.3 ms late", withAnchor(2, [](TimingAnchor& a) { a.referenceSeconds += 0.0063; }), 100, nonlinear},
        {"middle 8 ms late", withAnchor(2, [](TimingAnchor& a) { a.referenceSeconds += 0.008; }), 100, nonlinear},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(refusal(c.anchors, c.duration), c.expected) << c.name;
}

// Slope and drift are compared exactly, because without retiming they are set to 1 and 0 and not
// taken from the fit. The endpoint uncertainty is the largest residual plus twice the largest
// anchor uncertainty, here 0 + 2 * 1 ms.
TEST(DriftFit, ConstantOffsetIsNotRetimed)
{
    const DriftCorrection c = DriftEngine::fit(shifted(), 100);
    EXPECT_NEAR(c.offsetSeconds, 2, 1e-12);
    EXPECT_EQ(c.referenceSecondsPerSourceSecond, 1);
    EXPECT_EQ(c.driftPPM, 0);
    EXPECT_NEAR(c.maxResidualMs, 0, 1e-9);
    EXPECT_NEAR(c.endpointUncertaintyMs, 2, 1e-9);
    EXPECT_FALSE(c.retime);
}

// The corrections must be equal to the last bit. Adding doubles in another order can change the
// sum, so the sorting has to come before the arithmetic and not just before the order check.
TEST(DriftFit, AnchorsAreSortedFirst)
{
    const QList<TimingAnchor> sorted = drifting(500);
    const QList<TimingAnchor> shuffled = {sorted[4], sorted[0], sorted[2], sorted[1], sorted[3]};
    EXPECT_EQ(DriftEngine::fit(shuffled, 100), DriftEngine::fit(sorted, 100));
}

// 500 ppm is 50 ms over the take, far above the 4 ms threshold, so the fitted slope and intercept
// are returned.
TEST(DriftFit, DriftBeyondTwiceTheEndpointUncertaintyIsRetimed)
{
    const DriftCorrection c = DriftEngine::fit(drifting(500), 100);
    EXPECT_TRUE(c.retime);
    EXPECT_NEAR(c.referenceSecondsPerSourceSecond, 1.0005, 1e-12);
    EXPECT_NEAR(c.offsetSeconds, 2, 1e-9);
    EXPECT_NEAR(c.driftPPM, 500, 1e-6);
    // Exact equality: the drift has to be derived from the returned slope, so the two fields
    // cannot disagree.
    EXPECT_EQ(c.driftPPM, (c.referenceSecondsPerSourceSecond - 1) * 1e6);
    EXPECT_NEAR(c.endpointUncertaintyMs, 2, 1e-6);

    const DriftCorrection fifty = DriftEngine::fit(drifting(50), 100);
    EXPECT_TRUE(fifty.retime); // 5 ms over the clip, more than 2 x 2 ms
    EXPECT_NEAR(fifty.referenceSecondsPerSourceSecond, 1.00005, 1e-12);
}

// 10 ppm is 1 ms over the take, below the 4 ms threshold. The offset then becomes the mean of
// reference minus source, which is 2 s plus the drift at the mean source time of 53 s.
TEST(DriftFit, SmallDriftKeepsSlopeOneAndTheWeightedMeanOffset)
{
    const DriftCorrection c = DriftEngine::fit(drifting(10), 100);
    EXPECT_FALSE(c.retime);
    EXPECT_EQ(c.referenceSecondsPerSourceSecond, 1);
    EXPECT_EQ(c.driftPPM, 0);
    EXPECT_NEAR(c.offsetSeconds, 2 + 0.00001 * 53, 1e-12);
    // The residual is still measured against the fitted line, which these anchors match, and not
    // against the slope 1 that is returned.
    EXPECT_NEAR(c.maxResidualMs, 0, 1e-6);
}

TEST(DriftFit, RetimeThresholdIsTwiceTheEndpointUncertainty)
{
    // Endpoint uncertainty about 2 ms: retimed only past 4 ms over 100 s.
    EXPECT_FALSE(DriftEngine::fit(drifting(39), 100).retime);
    // 41 ppm is 4.1 ms over 100 s, just past the threshold, while 39 ppm is 3.9 ms.
    EXPECT_TRUE(DriftEngine::fit(drifting(41), 100).retime);
    // Larger uncertainties raise the threshold: 10 ms, so 41 ppm stays.
    QList<TimingAnchor> loose = drifting(41);
    for (TimingAnchor& a : loose)
        a.uncertaintyMs = 5;
    // With 5 ms per anchor the endpoint uncertainty is 10 ms and the threshold 20 ms, well above
    // the 4.1 ms of drift.
    const DriftCorrection c = DriftEngine::fit(loose, 100);
    EXPECT_FALSE(c.retime);
    EXPECT_NEAR(c.endpointUncertaintyMs, 10, 1e-6);
}

// One anchor 5 ms late moves the mean offset by 5 / 5 = 1 ms. Against a slope-one line its
// residual would be 4.000 ms; against the fitted line it is 3.996 ms, and the 0.001 tolerance
// tells the two apart.
TEST(DriftFit, ResidualsBelongToTheFittedLineNotTheSlopeOneLine)
{
    const DriftCorrection c
        = DriftEngine::fit(withAnchor(2, [](TimingAnchor& a) { a.referenceSeconds += 0.005; }), 100);
    EXPECT_FALSE(c.retime);
    EXPECT_NEAR(c.offsetSeconds, 2.001, 1e-12);
    EXPECT_NEAR(c.maxResidualMs, 3.996, 0.001);
    EXPECT_NEAR(c.endpointUncertaintyMs, 5.996, 0.001);
}

// The fit's arithmetic, written out term by term in the documented order
// and grouping; the engine must give the same doubles, bit for bit.
DriftCorrection literalFit(const QList<TimingAnchor>& a, double duration)
{
    // Expects input the engine would accept, already in source order: nothing is validated or
    // sorted here, and the sums run in list order.
    double W = 0, ws = 0, wr = 0;
    for (const TimingAnchor& x : a) {
        // Weight is the inverse square of the uncertainty, so an anchor twice as uncertain counts
        // a quarter as much.
        const double w = 1 / (x.uncertaintyMs * x.uncertaintyMs);
        W += w;
        ws += w * x.sourceSeconds;
        wr += w * x.referenceSeconds;
    }
    const double S = ws / W, R = wr / W;
    double sxx = 0, sxy = 0, diff = 0, maxResidual = 0, maxUncertainty = 0;
    // Needs a second pass because the deviations are taken from the weighted means, which are
    // known only once the first pass has finished.
    for (const TimingAnchor& x : a) {
        const double w = 1 / (x.uncertaintyMs * x.uncertaintyMs);
        sxx += w * ((x.sourceSeconds - S) * (x.sourceSeconds - S));
        diff += w * (x.referenceSeconds - x.sourceSeconds);
        maxUncertainty = std::max(maxUncertainty, x.uncertaintyMs);
    }
    for (const TimingAnchor& x : a) {
        const double w = 1 / (x.uncertaintyMs * x.uncertaintyMs);
        // The weight multiplies the source deviation first, unlike in sxx, where it multiplies the
        // finished square. The grouping affects the last bits, so it must not be tidied up.
        sxy += (w * (x.sourceSeconds - S)) * (x.referenceSeconds - R);
    }
    const double slope = sxy / sxx;
    const double offset = R - S * slope;
    for (const TimingAnchor& x : a)
        maxResidual = std::max(maxResidual, std::fabs((x.referenceSeconds - offset) - slope * x.sourceSeconds) * 1000);
    const double endpoint = maxResidual + 2 * maxUncertainty;
    // The comparison is strict, so a drift of exactly twice the endpoint uncertainty leaves the
    // speed alone.
    const bool retime = 2 * endpoint < std::fabs((slope - 1) * duration * 1000);
    const double k = retime ? slope : 1;
    // Without retiming, k is exactly 1, which makes the drift exactly 0, and the offset is the
    // weighted mean difference instead of the line's intercept.
    return DriftCorrection{.offsetSeconds = retime ? offset : diff / W,
        .referenceSecondsPerSourceSecond = k,
        .driftPPM = (k - 1) * 1000000,
        .maxResidualMs = maxResidual,
        .endpointUncertaintyMs = endpoint,
        .retime = retime};
}

TEST(DriftFit, ArithmeticFollowsTheDocumentedFormulasExactly)
{
    // Many anchor sets with uneven uncertainties, so that a sum grouped
    // differently would show in the last bits somewhere.
    quint64 state = 0x2545f4914f6cdd1dULL;
    // An xorshift generator with a fixed seed, so a failing round can be repeated. The state must
    // not be zero, since zero would stay zero. Dropping 11 bits leaves 53, as many as a double
    // holds exactly.
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) / double(1ULL << 53); // [0, 1)
    };
    for (int round = 0; round < 200; ++round) {
        // Drift stays within 900 ppm either way, under the 1000 ppm limit, so the rounds are not
        // refused.
        const double ppm = (next() - 0.5) * 1800;
        const double offset = next() * 200;
        QList<TimingAnchor> input;
        for (int i = 0; i < 7; ++i) {
            // Sources rise by 13 to 19 s per step and end between 96.5 and 99.5, inside the 99.7 s
            // duration. This satisfies the order, gap and coverage checks, and the input is
            // already sorted as literalFit needs. The jitter below is at most 0.2 ms, far from the
            // residual limit.
            const double source = 0.5 + i * 16 + next() * 3;
            input.append(TimingAnchor{.sourceSeconds = source,
                .referenceSeconds = offset + (1 + ppm / 1e6) * source + (next() - 0.5) * 0.0004,
                .confidence = 0.85,
                .uncertaintyMs = 0.1 + next() * 4.9});
        }
        // Compares the whole correction with ==, without any tolerance.
        EXPECT_EQ(DriftEngine::fit(input, 99.7), literalFit(input, 99.7)) << "round " << round;
    }
}

// The weights are four of 1 and one of 0.25, 4.25 in total, so the 4 ms delay shifts the offset by
// 0.25 * 4 / 4.25, about 0.235 ms, instead of the 0.8 ms of equal weights.
TEST(DriftFit, UncertaintiesWeighTheAnchors)
{
    // The anchor at 2 ms, 4 ms late, weighs a quarter of the others.
    const QList<TimingAnchor> input = withAnchor(2, [](TimingAnchor& a) {
        a.uncertaintyMs = 2;
        a.referenceSeconds += 0.004;
    });
    const DriftCorrection c = DriftEngine::fit(input, 100);
    EXPECT_FALSE(c.retime);
    EXPECT_NEAR(c.offsetSeconds, 2 + 0.25 * 0.004 / 4.25, 1e-12);
    // Subtracting the residual leaves twice the largest uncertainty, 2 * 2 ms; a weighted average
    // of the uncertainties would give less.
    EXPECT_NEAR(c.endpointUncertaintyMs - c.maxResidualMs, 4, 1e-12);
}

} // namespace
} // namespace orvo
