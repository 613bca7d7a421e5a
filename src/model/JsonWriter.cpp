/*
 * Collects values into one JSON object through chained setters, then turns an object into bytes
 * and, on request, into a file. Both encoders walk the whole tree for non-finite numbers first, so
 * a bad value deep inside stops the call before any text exists. The setters make no such check: a
 * NaN is accepted there and reported only at encoding.
 */
#include "model/JsonWriter.h"

#include "model/AtomicFile.h"
#include "model/OrvoError.h"

#include <QJsonDocument>

#include <cmath>

namespace orvo {

JsonObjectWriter& JsonObjectWriter::set(const QString& key, const QString& value)
{
    // A key set twice keeps the last value.
    m_object.insert(key, value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::set(const QString& key, qint64 value)
{
    // Kept as an integer, so 9007199254740993 (2^53 + 1) is written exactly; as a double it would
    // become 9007199254740992.
    m_object.insert(key, QJsonValue(value));
    return *this;
}

JsonObjectWriter& JsonObjectWriter::set(const QString& key, double value)
{
    m_object.insert(key, QJsonValue(value));
    return *this;
}

JsonObjectWriter& JsonObjectWriter::set(const QString& key, bool value)
{
    m_object.insert(key, QJsonValue(value));
    return *this;
}

JsonObjectWriter& JsonObjectWriter::set(const QString& key, const QJsonObject& value)
{
    m_object.insert(key, value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::set(const QString& key, const QJsonArray& value)
{
    m_object.insert(key, value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::set(const QString& key, const QStringList& value)
{
    m_object.insert(key, QJsonArray::fromStringList(value));
    return *this;
}

namespace json {

void requireFinite(double value)
{
    if (!std::isfinite(value))
        throw JsonEncodeError(QStringLiteral("The document holds a number that is not finite."));
}

namespace {

// Declared ahead because the array and object overloads call this one for their elements, and it
// calls them back for nested containers.
void requireAllFinite(const QJsonValue& value);

void requireAllFinite(const QJsonArray& array)
{
    for (const QJsonValue& element : array)
        requireAllFinite(element);
}

void requireAllFinite(const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        requireAllFinite(it.value());
}

void requireAllFinite(const QJsonValue& value)
{
    switch (value.type()) {
    // Integers report this type too and pass, since a qint64 converts to a finite double.
    case QJsonValue::Double:
        requireFinite(value.toDouble());
        break;
    case QJsonValue::Array:
        requireAllFinite(value.toArray());
        break;
    case QJsonValue::Object:
        requireAllFinite(value.toObject());
        break;
    default:
        break;
    }
}

} // namespace

QByteArray encodeDocument(const QJsonObject& object)
{
    requireAllFinite(object);
    // QJsonObject keeps its keys in ascending order, so the output is sorted.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray encodeCompact(const QJsonObject& object)
{
    requireAllFinite(object);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    atomic::replaceFile(path, bytes);
}

void writeDocumentFile(const QString& path, const QJsonObject& object)
{
    // Encoding finishes before the write starts, so a JsonEncodeError leaves the file at path
    // alone.
    writeFileAtomically(path, encodeDocument(object));
}

} // namespace json

} // namespace orvo
