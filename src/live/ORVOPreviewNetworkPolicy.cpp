/*
 * Names the preview network policies for storage and display, reads a stored name back, and
 * resolves the automatic policy against what the cameras report. Parsing compares with rawValue
 * itself, so both directions use the same names. The conservative policy is the fallback whenever
 * the reports are missing or fall short.
 */
#include "live/ORVOPreviewNetworkPolicy.h"

#include <algorithm>

namespace orvo {

QString rawValue(ORVOPreviewNetworkPolicy policy)
{
    switch (policy) {
    case ORVOPreviewNetworkPolicy::automatic:
        return QStringLiteral("automatic");
    case ORVOPreviewNetworkPolicy::performance5GHz:
        return QStringLiteral("performance5GHz");
    case ORVOPreviewNetworkPolicy::conservative24GHz:
        return QStringLiteral("conservative24GHz");
    }
    Q_UNREACHABLE();
}

std::optional<ORVOPreviewNetworkPolicy> previewNetworkPolicyFromRawValue(const QString& raw)
{
    // A policy left out of allPreviewNetworkPolicies would never be found here; a text that
    // matches none gives no value.
    for (const auto policy : allPreviewNetworkPolicies) {
        if (rawValue(policy) == raw) {
            return policy;
        }
    }
    return std::nullopt;
}

QString title(ORVOPreviewNetworkPolicy policy)
{
    switch (policy) {
    case ORVOPreviewNetworkPolicy::automatic:
        return QStringLiteral("Auto");
    case ORVOPreviewNetworkPolicy::performance5GHz:
        return QStringLiteral("5 GHz Performance");
    case ORVOPreviewNetworkPolicy::conservative24GHz:
        return QStringLiteral("2.4 GHz Conservative");
    }
    Q_UNREACHABLE();
}

QString target(ORVOPreviewNetworkPolicy policy)
{
    switch (policy) {
    case ORVOPreviewNetworkPolicy::automatic:
        return QStringLiteral("Capability measured");
    case ORVOPreviewNetworkPolicy::performance5GHz:
        return QStringLiteral("65\u201370 Mbps usable target");
    case ORVOPreviewNetworkPolicy::conservative24GHz:
        return QStringLiteral("Reduced selected streams");
    }
    Q_UNREACHABLE();
}

ORVOPreviewNetworkPolicy effective(ORVOPreviewNetworkPolicy policy, const QList<PreviewCapabilities>& capabilities)
{
    if (policy != ORVOPreviewNetworkPolicy::automatic) {
        return policy;
    }
    // The empty test comes first because all_of is true for an empty list, which would otherwise
    // choose the 5 GHz policy with no camera known.
    if (capabilities.isEmpty()
        || !std::all_of(capabilities.cbegin(), capabilities.cend(),
            [](const PreviewCapabilities& c) { return c.isAdvertised(); })) {
        return ORVOPreviewNetworkPolicy::conservative24GHz;
    }
    // A NaN fails both comparisons, so a value that is not a number fails.
    const bool allPass = std::all_of(capabilities.cbegin(), capabilities.cend(), [](const PreviewCapabilities& c) {
        // Each value is tested for presence before it is read. A camera at 5.0 GHz and 65.0 Mbps
        // passes; a single one at 64.9 Mbps turns the result for the whole list to conservative.
        return c.wifiBandGHz.has_value() && *c.wifiBandGHz >= 4.9 && c.usableMbps.has_value() && *c.usableMbps >= 65.0;
    });
    return allPass ? ORVOPreviewNetworkPolicy::performance5GHz : ORVOPreviewNetworkPolicy::conservative24GHz;
}

} // namespace orvo
