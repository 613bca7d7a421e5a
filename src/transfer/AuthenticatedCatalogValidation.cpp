/*
 * Checks a decoded catalog from the device down to its clips and throws at the first rule broken;
 * returning normally is the only sign of success. Projects and their takes are walked first, then
 * the unassigned takes, and both paths use the same take and clip checks. One CatalogCheck serves
 * the whole walk, so clip IDs are compared across the entire catalog, while take IDs are compared
 * within one list and camera IDs within one take.
 */
#include "transfer/TransferProtocol.h"

#include "model/DeviceCatalog.h"
#include "model/Text.h"
#include "model/UUIDText.h"
#include "transfer/TransferProtocolError.h"

#include <QSet>

namespace orvo::TransferProtocol {

namespace {

const QString kDevice = QStringLiteral("Authenticated catalog device metadata is invalid.");
const QString kProject = QStringLiteral("Authenticated catalog project metadata is invalid.");
const QString kRepeatedTake = QStringLiteral("Authenticated catalog repeats a take ID.");
const QString kRepeatedUnassignedTake = QStringLiteral("Authenticated catalog repeats an unassigned take ID.");
const QString kTakeIdentity = QStringLiteral("Authenticated catalog take identity is invalid.");
const QString kClip = QStringLiteral("Authenticated catalog clip metadata is invalid.");
const QString kSidecarIncomplete = QStringLiteral("Timing sidecar identity is incomplete.");
const QString kSidecarDigestWithoutURL = QStringLiteral("Timing sidecar digest has no matching URL.");

[[noreturn]] void fail(const QString& message)
{
    throw TransferProtocolError::invalid(message);
}

// Counts UTF-8 bytes, not characters: a maximum of 128 admits 128 ASCII letters but only 64
// two-byte ones. An empty value is refused.
bool lengthWithin(const QString& value, qsizetype maximumBytes)
{
    const qsizetype length = text::utf8Length(value);
    return length >= 1 && length <= maximumBytes;
}

// Inserts `key` and reports whether it was new.
bool insertNew(QSet<QString>& set, const QString& id)
{
    const QString key = text::canonicalKey(id);
    if (set.contains(key))
        return false;
    set.insert(key);
    return true;
}

class CatalogCheck {
public:
    explicit CatalogCheck(const QUrl& baseURL) : m_baseURL(baseURL) { }

    void validateTake(const CatalogTake& take, const std::optional<QString>& expectedProjectID)
    {
        // Both IDs must be absent, or both present and equal. An unassigned take that names a
        // project therefore fails, as does a project's take that names none.
        const bool projectMatches = (!take.projectId && !expectedProjectID)
            || (take.projectId && expectedProjectID && text::textEquals(*take.projectId, *expectedProjectID));
        if (!lengthWithin(take.takeId, 96) || !projectMatches)
            fail(kTakeIdentity);
        // Starts empty for each take: a camera may appear once per take, but again in other takes.
        QSet<QString> cameraIds;
        for (const CatalogClip& clip : take.clips)
            validateClip(clip, cameraIds);
    }

private:
    void validateClip(const CatalogClip& clip, QSet<QString>& cameraIds)
    {
        // The two inserts record their IDs even if a later test in the chain fails, which does not
        // matter because the failure ends the whole validation.
        const bool metadataValid = isStandardUUIDText(clip.clipId) && clip.finalized && clip.hasVideo
            && clip.sizeBytes >= 1 && isValidSHA256(clip.sha256) && lengthWithin(clip.cameraId, 128)
            && insertNew(cameraIds, clip.cameraId) && insertNew(m_clipIds, clip.clipId)
            && lengthWithin(clip.fileName, 255) && isSingleFileName(clip.fileName);
        if (!metadataValid)
            fail(kClip);
        // The result is not kept, so this call matters only for what it refuses by throwing.
        resolvedClipURL(clip.downloadURL, clip.clipId, m_baseURL, false);
        // The sidecar is optional, but its URL and digest come as a pair: neither is fine, one
        // alone is an error.
        if (clip.timingSidecarURL) {
            if (!clip.timingSidecarSHA256 || !isValidSHA256(*clip.timingSidecarSHA256))
                fail(kSidecarIncomplete);
            resolvedClipURL(*clip.timingSidecarURL, clip.clipId, m_baseURL, true);
        } else if (clip.timingSidecarSHA256) {
            fail(kSidecarDigestWithoutURL);
        }
    }

    QUrl m_baseURL;
    QSet<QString> m_clipIds;
};

} // namespace

bool isSingleFileName(const QString& name)
{
    // Only the exact names are refused here, so "a..b" passes. An empty name passes too;
    // validateClip rules that out with its length check.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c.unicode() < 0x20)
            return false;
    return true;
}

void validateAuthenticatedCatalog(const DeviceCatalog& catalog, const QUrl& baseURL)
{
    if (!isStandardUUIDText(catalog.deviceId) || !lengthWithin(catalog.deviceName, 128) || catalog.catalogRevision < 0)
        fail(kDevice);

    CatalogCheck check(baseURL);
    QSet<QString> projectIds;
    for (const CatalogProject& project : catalog.projects) {
        if (!isStandardUUIDText(project.projectId) || !insertNew(projectIds, project.projectId)
            || !lengthWithin(project.name, 256) || project.revision < 1)
            fail(kProject);
        QSet<QString> takeIds;
        for (const CatalogTake& take : project.takes) {
            if (!insertNew(takeIds, take.takeId))
                fail(kRepeatedTake);
            check.validateTake(take, project.projectId);
        }
    }

    QSet<QString> unassignedTakeIds;
    // A missing list counts as an empty one.
    for (const CatalogTake& take : catalog.unassignedTakes.value_or(QList<CatalogTake>())) {
        if (!insertNew(unassignedTakeIds, take.takeId))
            fail(kRepeatedUnassignedTake);
        check.validateTake(take, std::nullopt);
    }
}

} // namespace orvo::TransferProtocol
