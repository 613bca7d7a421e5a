#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvo {

// Builds one JSON object under the document rules: every required field is
// written, an optional field only when present (never as null).
class JsonObjectWriter {
public:
    JsonObjectWriter& set(const QString& key, const QString& value);
    JsonObjectWriter& set(const QString& key, const char* value) { return set(key, QString::fromUtf8(value)); }
    JsonObjectWriter& set(const QString& key, qint64 value);
    JsonObjectWriter& set(const QString& key, int value) { return set(key, qint64(value)); }
    JsonObjectWriter& set(const QString& key, double value);
    JsonObjectWriter& set(const QString& key, bool value);
    JsonObjectWriter& set(const QString& key, const QJsonObject& value);
    JsonObjectWriter& set(const QString& key, const QJsonArray& value);
    JsonObjectWriter& set(const QString& key, const QStringList& value);

    template <typename T>
    JsonObjectWriter& set(const QString& key, const std::optional<T>& value)
    {
        if (value)
            set(key, *value);
        return *this;
    }

    // A list of records, each written by its toJson().
    template <typename T>
    JsonObjectWriter& setList(const QString& key, const QList<T>& records)
    {
        QJsonArray array;
        for (const T& record : records)
            array.append(record.toJson());
        return set(key, array);
    }

    template <typename T>
    JsonObjectWriter& setList(const QString& key, const std::optional<QList<T>>& records)
    {
        if (records)
            setList(key, *records);
        return *this;
    }

    QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
};

namespace json {

// Throws JsonEncodeError when `value` is not finite: JSON has no form for
// it (Qt would silently write null).
void requireFinite(double value);

// Pretty-printed document with the keys of every object in ascending order.
// Throws JsonEncodeError when the tree holds a non-finite number (JSON has no
// form for it; Qt would silently write null).
QByteArray encodeDocument(const QJsonObject& object);

// Compact form, for request bodies.
QByteArray encodeCompact(const QJsonObject& object);

// Replaces `path` as a whole with `bytes` (see atomic::replaceFile): a
// reader sees the old file or the complete new one, also after a crash or a
// full disk. Throws FileSystemError; on failure the destination is untouched.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Encodes and atomically replaces `path`: a reader sees the old file or the
// complete new one. Throws JsonEncodeError or FileSystemError; on failure the
// destination is untouched.
void writeDocumentFile(const QString& path, const QJsonObject& object);

} // namespace json

} // namespace orvo
