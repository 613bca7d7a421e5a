#include "app/widgets/settings/SettingsView.h"

#include "app/widgets/settings/SettingsSection.h"
#include "store/AppStore.h"

#include <QDir>
#include <QVBoxLayout>

namespace orvo {

SettingsView::SettingsView(const AppStore& store, QWidget* parent)
    : QWidget(parent),
      m_texts(settingsPaneTexts(store.recordingsDirectory(), store.supportDirectory(), QDir::homePath()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(new SettingsSection(m_texts.storageHeader, {m_texts.recordingsRow, m_texts.libraryRow}));
    layout->addWidget(new SettingsSection(m_texts.safetyHeader, {m_texts.safetyRow}));
    layout->addStretch(1);
    // As wide as the pane is and as tall as its rows need at that width.
    setFixedWidth(paneWidth);
    setFixedHeight(layout->heightForWidth(paneWidth));
}

} // namespace orvo
