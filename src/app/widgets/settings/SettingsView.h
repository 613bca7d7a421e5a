#pragma once

#include "app/SettingsPaneModel.h"

#include <QWidget>

namespace orvo {

class AppStore;

// The content of the settings pane: where the library and the verified
// recordings are kept, and the safety promise. It offers no settings and
// never changes; the folders are the store's own, the home folder written
// "~".
class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int paneWidth = 520;

    explicit SettingsView(const AppStore& store, QWidget* parent = nullptr);

    const SettingsPaneTexts& texts() const { return m_texts; }

private:
    SettingsPaneTexts m_texts;
};

} // namespace orvo
