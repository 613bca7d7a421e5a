/*
 * Keeps the store's selected take in step with its selected project. The project noted at the last
 * take change tells whether the current take was chosen in the newly selected project, and
 * takeAfterProjectChange() decides from that pair.
 */
#include "app/TakeSelectionFollower.h"

#include "app/TakeListModel.h"
#include "store/AppStore.h"

namespace orvo {

TakeSelectionFollower::TakeSelectionFollower(AppStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_choiceProjectID(store.selectedProjectID())
{
    connect(
        &store, &AppStore::selectedTakeIDChanged, this, [this] { m_choiceProjectID = m_store.selectedProjectID(); });
    connect(&store, &AppStore::selectedProjectIDChanged, this, &TakeSelectionFollower::projectChanged);
}

void TakeSelectionFollower::projectChanged()
{
    std::optional<TakeChoice> current;
    if (const std::optional<QString>& takeID = m_store.selectedTakeID())
        current = TakeChoice{m_choiceProjectID.value_or(QString()), *takeID};
    // With no project noted, the empty id filled in above must not be compared with a real one.
    if (!m_choiceProjectID)
        current.reset();
    const std::optional<QString> next = takeAfterProjectChange(m_store.selectedProject(), current);
    // The choice belongs to the new project even when the write below
    // changes nothing and so announces nothing.
    m_choiceProjectID = m_store.selectedProjectID();
    m_store.setSelectedTakeID(next);
}

} // namespace orvo
