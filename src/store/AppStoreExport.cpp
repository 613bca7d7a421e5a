/*
 * Copies the selected take and its project, hands them to DriftEngine in a coroutine, and then
 * either reports the failure or logs the new folder and reveals its timeline, with the store
 * marked busy until then.
 */
#include "store/AppStore.h"

#include "export/DriftEngine.h"
#include "model/OrvoError.h"

#include <QDir>
#include <QPointer>

namespace orvo {

QCoro::Task<> AppStore::exportSelectedTake(QString parentFolder)
{
    // Copies: later changes to the library or the selection do not reach
    // this export.
    const std::optional<ORVOProject> project = selectedProject();
    if (!project)
        co_return;
    const std::optional<ORVOTake> take = selectedTake();
    if (!take)
        co_return;

    setBusy(true);
    const QPointer<AppStore> self(this);
    QString folder;
    std::optional<QString> failure;
    try {
        QCoro::Task<QString> exporting
            = DriftEngine::exportTakeAsync(*project, *take, std::move(parentFolder), m_services.clock);
        folder = co_await std::move(exporting);
    } catch (const std::exception& error) {
        failure = userFacingDescription(error);
    }
    // The store may have been destroyed during the wait, so no member is touched before this
    // check; until then the outcome lives only in locals.
    if (!self)
        co_return;

    if (failure) {
        reportFailure(QStringLiteral("Resolve export failed: ") + *failure);
    } else {
        log(QStringLiteral("Created Resolve export ") + QDir(folder).dirName() + QLatin1Char('.'));
        m_services.revealFile(QDir(folder).filePath(QStringLiteral("timeline.fcpxml")));
    }
    setBusy(false);
}

} // namespace orvo
