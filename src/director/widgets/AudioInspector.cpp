/*
 * Builds the tab once and lets refresh() match its strips to the window's audio channels. The
 * scrolled column holds the empty-state view, then the strips, then a stretch, and m_strips
 * follows the order of the channels. Strips are reused by position: when the first of three
 * channels goes away, the last strip is deleted and the other two are given the remaining
 * channels.
 */
#include "director/widgets/AudioInspector.h"

#include "director/CameraLookups.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/CompactAudioChannel.h"
#include "director/widgets/InspectorHeading.h"
#include "director/widgets/SafetyNote.h"
#include "ui/CompactEmptyState.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvo {

AudioInspector::AudioInspector(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 8);
    m_column->setSpacing(8);
    m_empty = new ui::CompactEmptyState(QStringLiteral("No audio meters"), QStringLiteral("waveform.slash"),
        QStringLiteral("Waiting for camera status."), content);
    m_column->addWidget(m_empty);
    // The stretch stays last in the column. refresh() inserts new strips just before it, which
    // keeps them packed at the top.
    m_column->addStretch(1);

    QScrollArea* scroll = makeInspectorScroll(content, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new InspectorHeading(
        QStringLiteral("Audio"), QStringLiteral("Live meters \u2022 samples not available"), this));
    column->addWidget(scroll, 1);
    column->addWidget(new SafetyNote(QStringLiteral("speaker.slash"),
        QStringLiteral("Phones currently send dB values, not audio samples. Gain, pan and FX remain disabled."), this));
    refresh();
}

bool AudioInspector::showsEmptyState() const
{
    // isHidden() tells whether the view itself was hidden, not whether it is on screen, so the
    // answer also holds while the window or tab is not shown.
    return !m_empty->isHidden();
}

void AudioInspector::refresh()
{
    const QList<AudioChannelState>& channels = m_state.audioChannels();
    m_empty->setVisible(channels.isEmpty());
    // One strip per channel, in order; strips are kept while their channel is.
    while (m_strips.size() > channels.size())
        delete m_strips.takeLast();
    while (m_strips.size() < channels.size()) {
        // Created without a camera, since the loop below looks up the camera for new and kept
        // strips alike.
        auto* strip = new CompactAudioChannel(channels.at(m_strips.size()), std::nullopt, m_state.now());
        m_column->insertWidget(m_column->count() - 1, strip);
        m_strips.append(strip);
    }
    for (int i = 0; i < channels.size(); ++i) {
        const LiveCamera* camera = director::findCamera(m_state.liveCameras(), channels.at(i).id);
        m_strips.at(i)->setState(
            channels.at(i), camera ? std::optional<LiveCamera>(*camera) : std::nullopt, m_state.now());
    }
}

} // namespace orvo
