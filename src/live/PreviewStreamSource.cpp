/*
 * Keeps the latest frame, transport, frame time and error text of each camera and announces
 * changes by signals. The publishers first bring the maps they touch up to date and only then
 * emit, so a directly connected slot already reads the new state. Frames and transports are kept
 * apart per profile, while the error text and the frame time are shared by both profiles of a
 * camera.
 */
#include "live/PreviewStreamSource.h"

namespace orvo {

namespace {

template <typename T>
QStringList removeOutside(QHash<QString, T>& map, const QSet<QString>& keep)
{
    QStringList removed;
    for (auto it = map.begin(); it != map.end();) {
        if (keep.contains(it.key())) {
            ++it;
        } else {
            // The key is copied before erase(), which destroys the entry and returns the next one
            // to visit.
            removed.append(it.key());
            it = map.erase(it);
        }
    }
    return removed;
}

} // namespace

PreviewStreamSource::PreviewStreamSource(QObject* parent) : QObject(parent)
{ }

PreviewStreamSource::~PreviewStreamSource() = default;

void PreviewStreamSource::publishFrame(const QString& cameraID, ORVOPreviewProfile profile, const QImage& image,
    ORVOPreviewClient::Transport transport, const QDateTime& at)
{
    const bool wall = profile == ORVOPreviewProfile::wall;
    auto& frames = wall ? m_wallFrames : m_selectedFrames;
    auto& transports = wall ? m_wallTransports : m_selectedTransports;
    frames.insert(cameraID, image);
    const auto previous = transports.constFind(cameraID);
    // Compared before the insert below, which overwrites the value and may invalidate the
    // iterator; the first frame of a profile counts as a change.
    const bool transportChanged = previous == transports.constEnd() || *previous != transport;
    transports.insert(cameraID, transport);
    m_frameTimes.insert(cameraID, at);
    const bool errorRemoved = m_errors.remove(cameraID) > 0;

    if (wall) {
        emit wallFrameChanged(cameraID);
    } else {
        emit selectedFrameChanged(cameraID);
    }
    emit frameTimeChanged(cameraID);
    if (transportChanged) {
        emit transportsChanged();
    }
    if (errorRemoved) {
        emit errorsChanged();
    }
}

void PreviewStreamSource::publishError(const QString& cameraID, ORVOPreviewProfile profile, const QString& text)
{
    // A frame of the other profile does not hold the text back: with only a wall frame, a failed
    // selected run still shows its error.
    const auto& frames = profile == ORVOPreviewProfile::wall ? m_wallFrames : m_selectedFrames;
    if (frames.contains(cameraID)) {
        return;
    }
    const auto previous = m_errors.constFind(cameraID);
    if (previous != m_errors.constEnd() && *previous == text) {
        return;
    }
    m_errors.insert(cameraID, text);
    emit errorsChanged();
}

void PreviewStreamSource::retainCameras(const QSet<QString>& cameraIDs)
{
    const QStringList wallRemoved = removeOutside(m_wallFrames, cameraIDs);
    const QStringList selectedRemoved = removeOutside(m_selectedFrames, cameraIDs);
    const QStringList timesRemoved = removeOutside(m_frameTimes, cameraIDs);
    const bool errorsRemoved = !removeOutside(m_errors, cameraIDs).isEmpty();
    // The single | makes both removals run; with || a removal from the wall map would skip the
    // selected one and leave its old transports behind.
    const bool transportsRemoved = !removeOutside(m_wallTransports, cameraIDs).isEmpty()
        | !removeOutside(m_selectedTransports, cameraIDs).isEmpty();

    for (const QString& id : wallRemoved) {
        emit wallFrameChanged(id);
    }
    for (const QString& id : selectedRemoved) {
        emit selectedFrameChanged(id);
    }
    for (const QString& id : timesRemoved) {
        emit frameTimeChanged(id);
    }
    if (errorsRemoved) {
        emit errorsChanged();
    }
    if (transportsRemoved) {
        emit transportsChanged();
    }
}

} // namespace orvo
