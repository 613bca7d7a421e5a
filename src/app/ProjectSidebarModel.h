#pragma once

#include "app/ViewTone.h"
#include "model/ORVOLibrary.h"

#include <QList>
#include <QString>

namespace orvo {

// The sidebar's rows: every project when the search, trimmed, is empty;
// otherwise, in stored order, the projects whose name contains it without
// regard to case (ids are not searched).
QList<ORVOProject> filteredProjects(const QList<ORVOProject>& projects, const QString& search);

// One row of the project list, tagged by the project's id.
struct ProjectRow {
    QString id;
    QString name;
    QString detail; // "2 takes"
    QString symbol;
    ViewTone tone = ViewTone::green;

    friend bool operator==(const ProjectRow&, const ProjectRow&) = default;
};

ProjectRow projectRow(const ORVOProject& project);

// "3 projects": every project of the library, whatever the search shows.
QString projectCountText(const ORVOLibrary& library);

} // namespace orvo
