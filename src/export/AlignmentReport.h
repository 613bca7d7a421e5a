#pragma once

#include "export/ExportClipReport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace orvo {

class JsonObjectReader;

// The content of "alignment-report.json".
struct AlignmentReport {
    qint64 schemaVersion = 1;
    QString projectId;
    QString takeId;
    QString referenceCameraId;
    bool originalsModified = false; // the export only reads the sources
    bool resolveImportVerified = false; // nothing here imports into the editor
    QList<ExportClipReport> clips;

    static AlignmentReport fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    static AlignmentReport decode(const QByteArray& bytes);
    QByteArray encode() const;
};

} // namespace orvo
