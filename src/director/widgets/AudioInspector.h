#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace orvo {

class CompactAudioChannel;
class DirectorWindowState;

namespace ui {
class CompactEmptyState;
}

// The Audio tab: one strip per audio channel of the window, or "No audio
// meters" while there is none.
class AudioInspector : public QWidget {
    Q_OBJECT
public:
    explicit AudioInspector(DirectorWindowState& state, QWidget* parent = nullptr);

    void refresh();

    const QList<CompactAudioChannel*>& strips() const { return m_strips; }
    bool showsEmptyState() const;

private:
    DirectorWindowState& m_state;
    QVBoxLayout* m_column;
    ui::CompactEmptyState* m_empty;
    QList<CompactAudioChannel*> m_strips;
};

} // namespace orvo
