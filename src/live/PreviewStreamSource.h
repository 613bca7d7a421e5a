#pragma once

#include "live/ORVOPreviewClient.h"
#include "live/ORVOPreviewProfile.h"
#include "model/LiveCamera.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace orvo {

// What a Director window needs of its live previews: it starts, updates,
// selects and stops the streams, and reads the latest frame, error text and
// transport of each camera. Every map is keyed by camera id and changes only
// on the main thread; each change is announced after it is made, and a frame
// names its camera so that only that tile repaints.
//
// The maps and their change rules live here, so that a stand-in for tests
// only has to call the protected publishers.
class PreviewStreamSource : public QObject {
    Q_OBJECT

public:
    explicit PreviewStreamSource(QObject* parent = nullptr);
    ~PreviewStreamSource() override;

    virtual void start(const QList<LiveCamera>& cameras) = 0;
    virtual void update(const QList<LiveCamera>& cameras) = 0;
    virtual void select(const QSet<QString>& cameraIDs) = 0;
    virtual void stop() = 0;

    const QHash<QString, QImage>& wallFrames() const { return m_wallFrames; }
    const QHash<QString, QImage>& selectedFrames() const { return m_selectedFrames; }
    const QHash<QString, QString>& errors() const { return m_errors; }
    const QHash<QString, QDateTime>& frameTimes() const { return m_frameTimes; }
    const QHash<QString, ORVOPreviewClient::Transport>& wallTransports() const { return m_wallTransports; }
    const QHash<QString, ORVOPreviewClient::Transport>& selectedTransports() const { return m_selectedTransports; }

signals:
    void wallFrameChanged(const QString& cameraID);
    void selectedFrameChanged(const QString& cameraID);
    void frameTimeChanged(const QString& cameraID);
    void errorsChanged();
    void transportsChanged();

protected:
    // An accepted frame: the profile's frame and transport, the frame time,
    // and the camera's error text goes.
    void publishFrame(const QString& cameraID, ORVOPreviewProfile profile, const QImage& image,
        ORVOPreviewClient::Transport transport, const QDateTime& at);
    // A failed run: its text is shown only while the camera has no frame of
    // the failing run's profile.
    void publishError(const QString& cameraID, ORVOPreviewProfile profile, const QString& text);
    // Drops every entry of a camera outside `cameraIDs`.
    void retainCameras(const QSet<QString>& cameraIDs);

private:
    QHash<QString, QImage> m_wallFrames;
    QHash<QString, QImage> m_selectedFrames;
    QHash<QString, QString> m_errors;
    QHash<QString, QDateTime> m_frameTimes;
    QHash<QString, ORVOPreviewClient::Transport> m_wallTransports;
    QHash<QString, ORVOPreviewClient::Transport> m_selectedTransports;
};

} // namespace orvo
