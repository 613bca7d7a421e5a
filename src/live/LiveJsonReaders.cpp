/*
 * Turns one JSON value into an optional C++ value, with a mismatched type giving an empty optional
 * instead of a default. The lenient readers test for a boolean before a number, because Qt treats
 * the two as separate types. No state is kept, so calls can come in any order.
 */
#include "live/LiveJsonReaders.h"

#include "model/JsonReader.h"

#include <QVariant>

#include <cmath>
#include <limits>

namespace orvo {

namespace {

bool holdsInteger(const QJsonValue& value)
{
    // Qt keeps whole in-range numbers as 64-bit integers, exactly, and
    // everything else as doubles.
    return value.toVariant().typeId() == QMetaType::LongLong;
}

qint64 saturatedTruncation(double value)
{
    // 2^63 is exact as a double; every double below it truncates into range.
    constexpr double limit = 9223372036854775808.0;
    // NaN would slip through both comparisons below, and casting it to an integer is undefined
    // behaviour.
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

} // namespace

std::optional<qint64> exactInteger(const QJsonValue& value)
{
    return json::exactInt64(value);
}

std::optional<bool> strictBoolean(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> lenientInteger(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble())
        return std::nullopt;
    // Going through a double would round whole numbers above 2^53: 9007199254740993 would come
    // back as 9007199254740992.
    if (holdsInteger(value))
        return value.toInteger();
    return saturatedTruncation(value.toDouble());
}

std::optional<double> lenientDouble(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> stringValue(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace orvo
