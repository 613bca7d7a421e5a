/*
 * Declares the manifest as a plain value type, convertible at object level and at byte level.
 */
#pragma once

#include "model/SourceClip.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

class JsonObjectReader;

// The re-importable description of one take ("source-manifest.json").
struct SourceManifest {
    qint64 schemaVersion = 1;
    QString projectId;
    std::optional<QString> projectName;
    std::optional<qint64> projectRevision;
    std::optional<QString> projectNameAtCapture;
    std::optional<qint64> projectRevisionAtCapture;
    QString takeId;
    QString referenceCameraId;
    std::optional<QString> timelineFPS;
    QList<SourceClip> clips;

    static SourceManifest fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    static SourceManifest decode(const QByteArray& bytes);
    QByteArray encode() const;

    // Compares member by member: clips must match in the same order, and an unset optional differs
    // from one holding an empty string.
    friend bool operator==(const SourceManifest&, const SourceManifest&) = default;
};

} // namespace orvo
