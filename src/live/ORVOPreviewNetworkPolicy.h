#pragma once

#include "model/PreviewCapabilities.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace orvo {

// The preview network policy the Director window offers; its raw value is the
// case name and is what the settings store.
enum class ORVOPreviewNetworkPolicy { automatic, performance5GHz, conservative24GHz };

// Every policy in declaration order.
inline constexpr std::array<ORVOPreviewNetworkPolicy, 3> allPreviewNetworkPolicies{
    ORVOPreviewNetworkPolicy::automatic,
    ORVOPreviewNetworkPolicy::performance5GHz,
    ORVOPreviewNetworkPolicy::conservative24GHz,
};

// The raw value, which is also the policy's identity.
QString rawValue(ORVOPreviewNetworkPolicy policy);
// Exact, case-sensitive match of a raw value.
std::optional<ORVOPreviewNetworkPolicy> previewNetworkPolicyFromRawValue(const QString& raw);

QString title(ORVOPreviewNetworkPolicy policy);
QString target(ORVOPreviewNetworkPolicy policy);

// The policy to apply given the preview capabilities of the cameras that
// matter: a fixed policy stays as it is; `automatic` becomes
// `performance5GHz` only when every camera advertises a band of at least
// 4.9 GHz and at least 65 Mbps usable. Never `automatic`.
ORVOPreviewNetworkPolicy effective(ORVOPreviewNetworkPolicy policy, const QList<PreviewCapabilities>& capabilities);

} // namespace orvo
