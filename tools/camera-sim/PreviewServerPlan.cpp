/*
 * Ties the preview faults to their command-line names through one table, which the three functions
 * scan from the top.
 */
#include "PreviewServerPlan.h"

#include <array>
#include <utility>

namespace orvo::camerasim {

namespace {

// The length is written out, so a new fault needs both a row and a higher count. A fault without a
// row would get an empty name and could be neither parsed nor listed.
constexpr std::array<std::pair<PreviewFault, const char*>, 13> faultNames{{
    {PreviewFault::none, "none"},
    {PreviewFault::lengthZero, "lengthZero"},
    {PreviewFault::lengthMaximum, "lengthMaximum"},
    {PreviewFault::lengthTooLarge, "lengthTooLarge"},
    {PreviewFault::truncatedPayload, "truncatedPayload"},
    {PreviewFault::markersOnly, "markersOnly"},
    {PreviewFault::threeBytePayload, "threeBytePayload"},
    {PreviewFault::silentBeforeFirstFrame, "silentBeforeFirstFrame"},
    {PreviewFault::silentAfterFirstFrame, "silentAfterFirstFrame"},
    {PreviewFault::persistentRefused, "persistentRefused"},
    {PreviewFault::invalidAfterFrames, "invalidAfterFrames"},
    {PreviewFault::decompressionBomb, "decompressionBomb"},
    {PreviewFault::acceptQueueFull, "acceptQueueFull"},
}};

} // namespace

// A value with no row in the table gives a null string.
QString previewFaultName(PreviewFault fault)
{
    for (const auto& [candidate, name] : faultNames) {
        if (candidate == fault) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

// The match is exact and case-sensitive: "lengthZero" is found, "lengthzero" gives no value.
std::optional<PreviewFault> previewFaultFromName(const QString& name)
{
    for (const auto& [fault, candidate] : faultNames) {
        if (name == QLatin1String(candidate)) {
            return fault;
        }
    }
    return std::nullopt;
}

// Keeps the table's order and includes "none".
QStringList previewFaultNames()
{
    QStringList names;
    for (const auto& [fault, name] : faultNames) {
        names.append(QString::fromLatin1(name));
    }
    return names;
}

} // namespace orvo::camerasim
