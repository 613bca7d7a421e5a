#pragma once

#include "model/OrvoError.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace orvo {

// Strict, typed reading of one JSON object under the document rules: a
// required key must be present and not null, an optional key may be missing
// or null, every present value must have exactly the right JSON type.
// Every accessor throws JsonDecodeError naming the JSON path of the value
// (e.g. "projects[0].takes[2].timelineFPS"), never the value itself: some
// documents carry secrets.
class JsonObjectReader {
public:
    JsonObjectReader(QJsonObject object, QString path);

    // Parses a whole document: valid JSON whose top level is an object.
    static JsonObjectReader parseDocument(const QByteArray& bytes);

    const QString& path() const noexcept { return m_path; }
    const QJsonObject& object() const noexcept { return m_object; }

    QString string(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;

    // Whole values inside the signed 64-bit range only (3.0 reads as 3).
    qint64 int64(const QString& key) const;
    std::optional<qint64> optionalInt64(const QString& key) const;

    // Any JSON number.
    double number(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;

    // true or false only.
    bool flag(const QString& key) const;
    std::optional<bool> optionalFlag(const QString& key) const;

    JsonObjectReader child(const QString& key) const;

    QStringList stringList(const QString& key) const;

    // A list of objects, each read by `read(const JsonObjectReader&)`.
    template <typename Read>
    auto list(const QString& key, Read read) const
    {
        isArray(key, true);
        return readList(m_object.value(key).toArray(), keyPath(key), read);
    }

    template <typename Read>
    auto optionalList(const QString& key, Read read) const -> std::optional<decltype(list(key, read))>
    {
        if (!isArray(key, false))
            return std::nullopt;
        return list(key, read);
    }

    [[noreturn]] void fail(const QString& key, const QString& problem) const;

private:
    QString keyPath(const QString& key) const;
    QJsonValue requiredValue(const QString& key) const;
    std::optional<QJsonValue> optionalValue(const QString& key) const;
    // Checks that the value at key is an array; false when absent and optional.
    bool isArray(const QString& key, bool required) const;

    template <typename Read>
    static auto readList(const QJsonArray& array, const QString& path, Read read)
    {
        using T = decltype(read(std::declval<const JsonObjectReader&>()));
        QList<T> result;
        result.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString elementPath = path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
            const QJsonValue element = array.at(i);
            if (!element.isObject())
                throw JsonDecodeError(QStringLiteral("Expected an object at %1.").arg(elementPath));
            result.append(read(JsonObjectReader(element.toObject(), elementPath)));
        }
        return result;
    }

    QJsonObject m_object;
    QString m_path;
};

// Value checks shared with the datagram readers.
namespace json {
// The exact int64 value of a JSON number, or nothing when it is not a whole
// number inside the signed 64-bit range.
std::optional<qint64> exactInt64(const QJsonValue& value);

// True for a number token that spells -2^63 exactly, with at most a
// fraction of zeros: the only token of that double value that Qt's reader
// may keep as the integer minimum.
bool isExactInt64Minimum(std::string_view token);

// Parses bytes whose top level must be a JSON object, under the same number
// rules as parseDocument; no value for anything else. For peers whose
// malformed messages are dropped without a report.
std::optional<QJsonObject> parseObject(const QByteArray& bytes);
} // namespace json

} // namespace orvo
