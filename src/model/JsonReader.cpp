/*
 * Parses JSON bytes into an object and reads its fields by key with strict types. Both parsing
 * functions first pass the bytes through guardInt64Minimum, on which the 64-bit check relies.
 * Required getters go through requiredValue and optional ones through optionalValue; both then
 * share one typed helper, so an optional field that is present with the wrong type still throws.
 * Each reader carries its dotted path from the root, which the error texts name.
 */
#include "model/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cstdlib>
#include <limits>

namespace orvo {

namespace {

// QJsonDocument folds every number token whose double value is -2^63 into
// the integer INT64_MIN, so -9223372036854775809 would read as a valid
// int64. Before parsing, such tokens that are not exactly -2^63 are
// rewritten to the next double below (-2^63 - 2048), which Qt keeps as a
// double and the int64 check refuses. A number field reading such a value
// sees it one unit in the last place lower, far beyond any real measure.
QByteArray guardInt64Minimum(const QByteArray& bytes)
{
    // Stays empty until the first rewrite. Untouched stretches are appended whole, from
    // copiedUpTo, the end of the input already dealt with.
    QByteArray out;
    qsizetype copiedUpTo = 0;
    bool inString = false;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (inString) {
            // Steps over the escaped character, so that an escaped quote does not end the string
            // and a minus sign inside text is not taken for a number.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-')
            continue;
        qsizetype end = i + 1;
        while (end < n) {
            const char d = bytes.at(end);
            if ((d >= '0' && d <= '9') || d == '.' || d == 'e' || d == 'E' || d == '+' || d == '-')
                ++end;
            else
                break;
        }
        const QByteArray token = bytes.mid(i, end - i);
        const double value = std::strtod(token.constData(), nullptr);
        // Doubles just below -2^63 are 2048 apart, so -9223372036854775809 rounds to this very
        // value. Equality here only marks a candidate; the token's text decides.
        if (value == static_cast<double>(std::numeric_limits<qint64>::min())) {
            if (!json::isExactInt64Minimum(std::string_view(token.constData(), std::size_t(token.size())))) {
                if (out.isEmpty())
                    out.reserve(n + 16);
                // In {"a":-9223372036854775809} the token runs from i = 5 to end = 25: the five
                // bytes before it are copied, the substitute follows, and the closing brace is
                // added after the loop.
                out.append(bytes.constData() + copiedUpTo, i - copiedUpTo);
                out.append("-9223372036854777856");
                copiedUpTo = end;
            }
        }
        // The loop's own increment then lands on the first byte after the token, so a minus in
        // this token's exponent does not start another one.
        i = end - 1;
    }
    // A rewrite sets this to at least 1, so 0 means that nothing was changed.
    if (copiedUpTo == 0)
        return bytes;
    out.append(bytes.constData() + copiedUpTo, n - copiedUpTo);
    return out;
}

} // namespace

namespace json {

// Compares text, since a double cannot tell this value from its near neighbours. The bare digits
// pass, also with ".0" or ".000" after them; a further digit or ".5" does not.
bool isExactInt64Minimum(std::string_view token)
{
    constexpr std::string_view exactMinimum = "-9223372036854775808";
    if (!token.starts_with(exactMinimum))
        return false;
    std::string_view rest = token.substr(exactMinimum.size());
    if (rest.empty())
        return true;
    if (rest.front() != '.')
        return false;
    rest.remove_prefix(1);
    return rest.find_first_not_of('0') == std::string_view::npos;
}

// Gives no value rather than a rounded one: 7 passes, while 7.5 and 9223372036854775808 are
// refused.
std::optional<qint64> exactInt64(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps whole in-range numbers as 64-bit integers and everything else
    // (fractions, values beyond the range) as doubles.
    if (value.toVariant().typeId() != QMetaType::LongLong)
        return std::nullopt;
    return value.toInteger();
}

// Invalid JSON and a valid document with a list at its top both give no value; parseDocument makes
// the same checks but throws the reason.
std::optional<QJsonObject> parseObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(guardInt64Minimum(bytes), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace json

JsonObjectReader::JsonObjectReader(QJsonObject object, QString path)
    : m_object(std::move(object)), m_path(std::move(path))
{ }

JsonObjectReader JsonObjectReader::parseDocument(const QByteArray& bytes)
{
    QJsonParseError error;
    // An error offset counts in the guarded bytes, so it can differ from the input's after a
    // rewritten token that was not 20 characters long.
    const QJsonDocument document = QJsonDocument::fromJson(guardInt64Minimum(bytes), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(
            QStringLiteral("The data is not valid JSON (%1 at offset %2).").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw JsonDecodeError(QStringLiteral("The data is not a JSON object at its top level."));
    return JsonObjectReader(document.object(), QString());
}

QString JsonObjectReader::keyPath(const QString& key) const
{
    // The root path is empty and adds no dot: "b" read from the child "a" is reported as "a.b".
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

// Must not return: right after calling it, requiredValue dereferences its iterator and typedInt64
// its optional.
void JsonObjectReader::fail(const QString& key, const QString& problem) const
{
    throw JsonDecodeError(QStringLiteral("%1 at \"%2\".").arg(problem, keyPath(key)));
}

QJsonValue JsonObjectReader::requiredValue(const QString& key) const
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        fail(key, QStringLiteral("Missing required key"));
    if (it->isNull())
        fail(key, QStringLiteral("Required value is null"));
    return *it;
}

// A missing key and an explicit null look the same to the caller. The type is not checked here.
std::optional<QJsonValue> JsonObjectReader::optionalValue(const QString& key) const
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

namespace {

QString typedString(const JsonObjectReader& reader, const QString& key, const QJsonValue& value)
{
    // Checked first, because toString gives an empty string for any other type and would hide the
    // mistake.
    if (!value.isString())
        reader.fail(key, QStringLiteral("Expected a string"));
    return value.toString();
}

qint64 typedInt64(const JsonObjectReader& reader, const QString& key, const QJsonValue& value)
{
    const auto exact = json::exactInt64(value);
    if (!exact)
        reader.fail(key, QStringLiteral("Expected a whole number within the 64-bit range"));
    return *exact;
}

double typedNumber(const JsonObjectReader& reader, const QString& key, const QJsonValue& value)
{
    // Also true for values Qt holds as integers, so 30 and 29.5 both read; whole numbers beyond
    // 2^53 may lose their last digits as a double.
    if (!value.isDouble())
        reader.fail(key, QStringLiteral("Expected a number"));
    return value.toDouble();
}

bool typedFlag(const JsonObjectReader& reader, const QString& key, const QJsonValue& value)
{
    if (!value.isBool())
        reader.fail(key, QStringLiteral("Expected true or false"));
    return value.toBool();
}

} // namespace

QString JsonObjectReader::string(const QString& key) const
{
    return typedString(*this, key, requiredValue(key));
}

std::optional<QString> JsonObjectReader::optionalString(const QString& key) const
{
    const auto value = optionalValue(key);
    if (!value)
        return std::nullopt;
    return typedString(*this, key, *value);
}

qint64 JsonObjectReader::int64(const QString& key) const
{
    return typedInt64(*this, key, requiredValue(key));
}

std::optional<qint64> JsonObjectReader::optionalInt64(const QString& key) const
{
    const auto value = optionalValue(key);
    if (!value)
        return std::nullopt;
    return typedInt64(*this, key, *value);
}

double JsonObjectReader::number(const QString& key) const
{
    return typedNumber(*this, key, requiredValue(key));
}

std::optional<double> JsonObjectReader::optionalNumber(const QString& key) const
{
    const auto value = optionalValue(key);
    if (!value)
        return std::nullopt;
    return typedNumber(*this, key, *value);
}

bool JsonObjectReader::flag(const QString& key) const
{
    return typedFlag(*this, key, requiredValue(key));
}

std::optional<bool> JsonObjectReader::optionalFlag(const QString& key) const
{
    const auto value = optionalValue(key);
    if (!value)
        return std::nullopt;
    return typedFlag(*this, key, *value);
}

// The new reader gets the full path of its key, so errors at any depth name the way from the root.
JsonObjectReader JsonObjectReader::child(const QString& key) const
{
    const QJsonValue value = requiredValue(key);
    if (!value.isObject())
        fail(key, QStringLiteral("Expected an object"));
    return JsonObjectReader(value.toObject(), keyPath(key));
}

QStringList JsonObjectReader::stringList(const QString& key) const
{
    // Throws for a missing, null or non-list value, so toArray below cannot pass one off as an
    // empty list.
    isArray(key, true);
    const QJsonArray array = m_object.value(key).toArray();
    QStringList result;
    result.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // One wrong element refuses the whole list. The index counts from 0, so the third element
        // is named as "key[2]".
        if (!array.at(i).isString())
            throw JsonDecodeError(
                QStringLiteral("Expected a string at \"%1[%2]\".").arg(keyPath(key), QString::number(i)));
        result.append(array.at(i).toString());
    }
    return result;
}

// False means only that an optional list is absent or null; a present value of another type throws
// in both modes.
bool JsonObjectReader::isArray(const QString& key, bool required) const
{
    const std::optional<QJsonValue> value = required ? std::optional(requiredValue(key)) : optionalValue(key);
    if (!value)
        return false;
    if (!value->isArray())
        fail(key, QStringLiteral("Expected a list"));
    return true;
}

} // namespace orvo
