#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace orvo {

class AppStore;

// Moves the store's take selection whenever its project selection changes,
// whoever changed it (a sidebar, a Director window's picker or a store
// operation): to the project's first take, or to none. A take that was
// chosen in the newly selected project itself stays selected. Each take list
// has its own; all of them write the same value. Does nothing until the
// first change.
class TakeSelectionFollower : public QObject {
    Q_OBJECT

public:
    explicit TakeSelectionFollower(AppStore& store, QObject* parent = nullptr);

private:
    void projectChanged();

    AppStore& m_store;
    // The project that was selected when the current take was chosen.
    std::optional<QString> m_choiceProjectID;
};

} // namespace orvo
