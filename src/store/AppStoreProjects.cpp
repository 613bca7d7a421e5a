/*
 * Changes the library on the user's behalf: new projects, renames, prepared takes and the
 * reference camera. Each change is made on a copy of the library, which replaces the current one
 * through setLibrary before save() writes it, so an early return leaves the store as it was. The
 * selection is set after setLibrary, when the chosen ID is already in the library. Takes remember
 * the project name and revision they were prepared under, and a rename changes both in the
 * project, which is what later freezes those takes.
 */
#include "store/AppStore.h"

#include "model/Text.h"
#include "store/CollectorIdentity.h"
#include "store/LibraryRules.h"

namespace orvo {

namespace {

constexpr qsizetype maximumDirectorTakeIDBytes = 96;

// A take that recorded its project's name or revision belongs to that state
// of the project; an absent captured value is never a conflict.
bool isFrozen(const ORVOTake& take, const ORVOProject& project)
{
    if (take.projectNameAtCapture && !text::textEquals(*take.projectNameAtCapture, project.name))
        return true;
    // A project without a revision also conflicts with a captured one: a take captured at revision
    // 3 is frozen at revision 4 and at no revision alike.
    return take.projectRevisionAtCapture && (!project.revision || *project.revision != *take.projectRevisionAtCapture);
}

} // namespace

void AppStore::createProject(const QString& name)
{
    const QString trimmed = text::trimmedWhitespaceAndNewlines(name);
    if (trimmed.isEmpty())
        return;
    ORVOProject project{.id = newLowercaseUUID(), .name = trimmed, .revision = 1, .takes = {}};
    // Read before the project is moved into the list, because the selection needs it afterwards.
    const QString id = project.id;
    ORVOLibrary changed = m_library;
    changed.projects.append(std::move(project));
    setLibrary(std::move(changed));
    setSelectedProjectID(id);
    setSelectedTakeID(std::nullopt);
    save();
    log(QStringLiteral("Created project ") + trimmed + QLatin1Char('.'));
}

void AppStore::renameSelectedProject(const QString& to)
{
    const QString trimmed = text::trimmedWhitespaceAndNewlines(to);
    if (trimmed.isEmpty() || !m_selectedProjectID || library::isHoldingProjectID(*m_selectedProjectID))
        return;
    ORVOLibrary changed = m_library;
    ORVOProject* project = library::firstWithID(changed.projects, *m_selectedProjectID);
    if (!project || text::textEquals(project->name, trimmed))
        return;
    // An empty result means that no higher revision can be given. The rename is then refused,
    // since a new name under the old revision would make one revision stand for two names.
    const std::optional<qint64> revision = library::nextRevision(project->revision);
    if (!revision) {
        reportFailure(QStringLiteral("Project ") + project->name
            + QStringLiteral(" is at its highest revision and cannot be renamed."));
        return;
    }
    project->name = trimmed;
    project->revision = revision;
    // The new name can change the project's place in the list. The pointer into that list is not
    // used after this sort.
    library::sortProjectsByName(changed.projects);
    setLibrary(std::move(changed));
    save();
    log(QStringLiteral("Renamed project to ") + trimmed + QLatin1Char('.'));
}

bool AppStore::prepareDirectorTake(const QString& id)
{
    const QString trimmed = text::trimmedWhitespaceAndNewlines(id);
    const ORVOProject* project = nullptr;
    // The limit counts UTF-8 bytes, not characters: 48 letters "é" take 96 bytes and pass, 49 take
    // 98 and are refused.
    if (!trimmed.isEmpty() && text::utf8Length(trimmed) <= maximumDirectorTakeIDBytes && m_selectedProjectID
        && !library::isHoldingProjectID(*m_selectedProjectID))
        project = library::firstWithID(m_library.projects, *m_selectedProjectID);
    if (!project) {
        reportFailure(
            QStringLiteral("Choose a regular project and a valid take ID before starting the Director session."));
        return false;
    }

    if (const ORVOTake* take = library::firstWithID(project->takes, trimmed)) {
        if (isFrozen(*take, *project)) {
            reportFailure(
                QStringLiteral("Take ") + trimmed + QStringLiteral(" is frozen to a different project revision."));
            return false;
        }
        // Preparing an existing take again only selects it; nothing is changed or saved.
        setSelectedTakeID(trimmed);
        return true;
    }

    ORVOTake take{
        .id = trimmed,
        .projectNameAtCapture = project->name,
        .projectRevisionAtCapture = project->revision,
        .createdAt = m_services.clock.wall().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")),
        .referenceCameraId = std::nullopt,
        .timelineFPS = QStringLiteral("30"),
        .sourceManifestPath = std::nullopt,
        .clips = {},
    };
    // The log line and the project ID are taken now because the project pointer leads into
    // m_library, which setLibrary replaces below.
    const QString line = QStringLiteral("Prepared take ") + trimmed + QStringLiteral(" for ") + project->name
        + QStringLiteral(" revision ") + QString::number(project->revision.value_or(0)) + QLatin1Char('.');
    const QString projectID = project->id;

    ORVOLibrary changed = m_library;
    ORVOProject* target = library::firstWithID(changed.projects, projectID);
    // No null check is needed: the copy holds the same projects as m_library, where this ID was
    // just found.
    target->takes.append(std::move(take));
    library::sortTakesByID(target->takes);
    setLibrary(std::move(changed));
    setSelectedTakeID(trimmed);
    save();
    log(line);
    return true;
}

void AppStore::setReferenceCamera(const QString& cameraID)
{
    if (!m_selectedProjectID || !m_selectedTakeID)
        return;
    ORVOLibrary changed = m_library;
    ORVOProject* project = library::firstWithID(changed.projects, *m_selectedProjectID);
    if (!project)
        return;
    ORVOTake* take = library::firstWithID(project->takes, *m_selectedTakeID);
    if (!take)
        return;
    take->referenceCameraId = cameraID;
    setLibrary(std::move(changed));
    save();
}

} // namespace orvo
