#include "app/ProjectSidebarModel.h"

#include "model/Text.h"
#include "store/LibraryRules.h"

namespace orvo {

QList<ORVOProject> filteredProjects(const QList<ORVOProject>& projects, const QString& search)
{
    const QString needle = text::trimmedWhitespaceAndNewlines(search);
    if (needle.isEmpty())
        return projects;
    // Both sides in their composed form, so that a typed "é" finds a name
    // that stores it decomposed; Qt's case-insensitive match folds case.
    const QString composedNeedle = needle.normalized(QString::NormalizationForm_C);
    QList<ORVOProject> matches;
    for (const ORVOProject& project : projects)
        if (project.name.normalized(QString::NormalizationForm_C).contains(composedNeedle, Qt::CaseInsensitive))
            matches.append(project);
    return matches;
}

ProjectRow projectRow(const ORVOProject& project)
{
    const bool holding = library::isHoldingProjectID(project.id);
    return ProjectRow{
        .id = project.id,
        .name = project.name,
        .detail = QString::number(project.takes.size()) + QStringLiteral(" takes"),
        .symbol = holding ? QStringLiteral("tray") : QStringLiteral("folder.fill"),
        .tone = holding ? ViewTone::orange : ViewTone::green,
    };
}

QString projectCountText(const ORVOLibrary& library)
{
    return QString::number(library.projects.size()) + QStringLiteral(" projects");
}

} // namespace orvo
