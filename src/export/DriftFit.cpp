/*
 * Turns a clip's timing anchors into a straight-line mapping from source seconds to reference
 * seconds. fit first refuses unusable input, then sorts a copy, checks order and coverage, and
 * runs a weighted least-squares fit. Last it decides whether the measured drift is large enough to
 * retime the clip; if not, it falls back to a pure offset. It keeps no state between calls, and
 * each refusal is thrown through refuse.
 */
#include "export/DriftEngine.h"

#include <algorithm>
#include <cmath>

namespace orvo::DriftEngine {

namespace {

// Acceptance limits of a clip's anchors and fit.
constexpr qsizetype minimumAnchors = 5;
constexpr double minimumConfidence = 0.8;
constexpr double maximumConfidence = 1.0;
constexpr double maximumUncertaintyMs = 5;
constexpr double maximumGapFraction = 0.35;
constexpr double firstAnchorFraction = 0.1;
constexpr double lastAnchorFraction = 0.9;
constexpr double maximumResidualMs = 5;
// A slope may differ from 1 by 1000 ppm at most, which is 3.6 s over an hour.
constexpr double maximumSlopeDeviation = 0.001;

[[noreturn]] void refuse(const char* message)
{
    throw DriftExportError::invalid(QString::fromUtf8(message));
}

// Every check below is written as the condition that must hold, so that a
// NaN anywhere fails it.
bool anchorAccepted(const TimingAnchor& anchor, double duration)
{
    // Limits are inclusive, except that uncertainty must be above 0 because fit divides by its
    // square.
    return std::isfinite(anchor.sourceSeconds) && std::isfinite(anchor.referenceSeconds)
        && std::isfinite(anchor.confidence) && std::isfinite(anchor.uncertaintyMs) && anchor.sourceSeconds >= 0
        && anchor.sourceSeconds <= duration && anchor.referenceSeconds >= 0 && anchor.confidence >= minimumConfidence
        && anchor.confidence <= maximumConfidence && anchor.uncertaintyMs > 0
        && anchor.uncertaintyMs <= maximumUncertaintyMs;
}

} // namespace

DriftCorrection fit(const QList<TimingAnchor>& input, double duration)
{
    if (!(std::isfinite(duration) && duration > 0 && input.size() >= minimumAnchors))
        refuse("Need a positive duration and at least five verified anchors.");

    // Every anchor must pass, so checking before sorting gives the same
    // answer, and the sort then never sees a NaN (which no ordering holds).
    for (const TimingAnchor& anchor : input)
        if (!anchorAccepted(anchor, duration))
            refuse("An anchor is outside the accepted media range or confidence limits.");

    QList<TimingAnchor> anchors = input;
    std::stable_sort(anchors.begin(), anchors.end(),
        [](const TimingAnchor& x, const TimingAnchor& y) { return x.sourceSeconds < y.sourceSeconds; });

    // Sorting puts equal source times side by side, so duplicates fail the strict comparison here,
    // as does a reference time that stands still or runs backwards.
    for (qsizetype i = 1; i < anchors.size(); ++i)
        if (!(anchors[i].sourceSeconds > anchors[i - 1].sourceSeconds
                && anchors[i].referenceSeconds > anchors[i - 1].referenceSeconds))
            refuse("Anchors must be strictly increasing in both media timelines.");

    // For a 100 s clip, neighbouring anchors may lie up to 35 s apart, the first must come by 10 s
    // and the last no earlier than 90 s.
    const double gapLimit = duration * maximumGapFraction;
    for (qsizetype i = 1; i < anchors.size(); ++i)
        if (!(anchors[i].sourceSeconds - anchors[i - 1].sourceSeconds <= gapLimit))
            refuse("Anchors leave too much of the middle of the take unverified.");

    if (!(anchors.first().sourceSeconds <= duration * firstAnchorFraction
            && anchors.last().sourceSeconds >= duration * lastAnchorFraction))
        refuse("Anchors must cover the beginning and end of the take.");

    // Weighted least squares, weights 1/ms^2; every sum runs first to last.
    QList<double> weights;
    weights.reserve(anchors.size());
    double totalWeight = 0;
    double weightedSource = 0;
    double weightedReference = 0;
    for (const TimingAnchor& anchor : anchors) {
        // An anchor uncertain by 1 ms weighs 1, one uncertain by 5 ms only 0.04.
        const double w = 1 / (anchor.uncertaintyMs * anchor.uncertaintyMs);
        weights.append(w);
        totalWeight += w;
        weightedSource += w * anchor.sourceSeconds;
        weightedReference += w * anchor.referenceSeconds;
    }
    const double meanSource = weightedSource / totalWeight;
    const double meanReference = weightedReference / totalWeight;

    double sxx = 0;
    for (qsizetype i = 0; i < anchors.size(); ++i) {
        const double ds = anchors[i].sourceSeconds - meanSource;
        // The square first, then the weight: the other grouping rounds
        // differently and moves the slope in its last bits.
        sxx += weights[i] * (ds * ds);
    }
    // Squares of very small time differences can underflow to zero, and the slope below divides by
    // this sum.
    if (!(sxx > 0))
        refuse("Anchors do not span enough media time.");

    double sxy = 0;
    for (qsizetype i = 0; i < anchors.size(); ++i)
        sxy += (weights[i] * (anchors[i].sourceSeconds - meanSource)) * (anchors[i].referenceSeconds - meanReference);
    const double slope = sxy / sxx;
    // The fitted line passes through the weighted means, which fixes the offset once the slope is
    // known.
    const double offset = meanReference - meanSource * slope;

    double maxResidualMs = 0;
    double maxUncertaintyMs = 0;
    for (const TimingAnchor& anchor : anchors) {
        const double residualMs = std::fabs((anchor.referenceSeconds - offset) - slope * anchor.sourceSeconds) * 1000;
        // A NaN residual must not be skipped by the maximum: keep it.
        if (!(residualMs <= maxResidualMs))
            maxResidualMs = residualMs;
        maxUncertaintyMs = std::max(maxUncertaintyMs, anchor.uncertaintyMs);
    }

    if (!(maxResidualMs <= maximumResidualMs && std::fabs(slope - 1) <= maximumSlopeDeviation))
        refuse("Timing is nonlinear or drift is excessive; manual review is required.");

    // Retiming needs drift over the whole clip above twice this uncertainty. With a 1 ms residual
    // and 2 ms anchors it is 5 ms, so the drift must exceed 10 ms: a slope of 1.0001 gives 6 ms
    // over 60 s (no retime) but 20 ms over 200 s (retime).
    const double endpointUncertaintyMs = maxResidualMs + 2 * maxUncertaintyMs;
    const double driftMs = std::fabs((slope - 1) * duration * 1000);
    const bool retime = 2 * endpointUncertaintyMs < driftMs;

    DriftCorrection correction{
        .offsetSeconds = offset,
        .referenceSecondsPerSourceSecond = slope,
        .driftPPM = 0,
        .maxResidualMs = maxResidualMs,
        .endpointUncertaintyMs = endpointUncertaintyMs,
        .retime = retime,
    };
    if (!retime) {
        // With the slope held at 1, the best offset is the weighted mean of reference minus
        // source; the sloped line's offset would fit only near source second 0. The residual and
        // uncertainty fields still describe the sloped fit.
        double weightedDifference = 0;
        for (qsizetype i = 0; i < anchors.size(); ++i)
            weightedDifference += weights[i] * (anchors[i].referenceSeconds - anchors[i].sourceSeconds);
        correction.offsetSeconds = weightedDifference / totalWeight;
        correction.referenceSecondsPerSourceSecond = 1;
    }
    // Computed after the choice above, so it is exactly 0 for a clip that is not retimed.
    correction.driftPPM = (correction.referenceSecondsPerSourceSecond - 1) * 1000000;
    return correction;
}

} // namespace orvo::DriftEngine
