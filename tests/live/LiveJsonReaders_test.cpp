/*
 * Checks how four readers interpret the same JSON value: exactInteger, strictBoolean,
 * lenientInteger and lenientDouble. Each table row holds a token and one expected result per
 * reader, and the token goes through json::parseObject first, so the readers see numbers as the
 * parser delivers them.
 */
#include "live/LiveJsonReaders.h"
#include "model/JsonReader.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace orvo {
namespace {

// The value of "x" in {"x": <token>}, as the datagram parser reads it; an
// empty token stands for a missing key.
QJsonValue parsed(const char* token)
{
    // Undefined is what QJsonObject::value returns for an absent key; it is distinct from null,
    // which has its own row.
    if (!*token)
        return QJsonValue(QJsonValue::Undefined);
    const auto object = json::parseObject(QByteArray("{\"x\": ") + token + "}");
    // A token that fails to parse is reported but does not end the loop over the cases.
    EXPECT_TRUE(object) << token;
    return object ? object->value(QLatin1String("x")) : QJsonValue();
}

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

TEST(LiveJsonReaders, ReadEachKindOfValueByTheirOwnRules)
{
    // An empty optional, written {} in the table, means that the reader must refuse the value.
    struct Case {
        const char* token;
        std::optional<qint64> exact;
        std::optional<bool> boolean;
        std::optional<qint64> lenient;
        std::optional<double> number;
    };
    // Fractions show the difference: 87.9 has no exact integer, while the lenient reader cuts
    // towards zero, giving 87, and -2 for -2.5.
    const Case cases[] = {
        {"1", 1, {}, 1, 1.0},
        {"1.0", 1, {}, 1, 1.0},
        {"-0", 0, {}, 0, 0.0},
        {"87.9", {}, {}, 87, 87.9},
        {"-2.5", {}, {}, -2, -2.5},
        {"1e3", 1000, {}, 1000, 1000.0},
        {"true", {}, true, 1, 1.0},
        {"false", {}, false, 0, 0.0},
        {"\"1\"", {}, {}, {}, {}},
        {"null", {}, {}, {}, {}},
        {"[1]", {}, {}, {}, {}},
        {"{}", {}, {}, {}, {}},
        {"", {}, {}, {}, {}},
        {"9223372036854775807", int64Max, {}, int64Max, 9223372036854775807.0},
        {"-9223372036854775808", int64Min, {}, int64Min, -9223372036854775808.0},
        // Beyond the signed 64-bit range: no exact value, the lenient reader saturates.
        {"9223372036854775808", {}, {}, int64Max, 9223372036854775808.0},
        {"-9223372036854775809", {}, {}, int64Min, -9223372036854777856.0},
        {"1e300", {}, {}, int64Max, 1e300},
        {"-1e300", {}, {}, int64Min, -1e300},
    };
    for (const Case& c : cases) {
        const QJsonValue value = parsed(c.token);
        EXPECT_EQ(exactInteger(value), c.exact) << c.token;
        EXPECT_EQ(strictBoolean(value), c.boolean) << c.token;
        EXPECT_EQ(lenientInteger(value), c.lenient) << c.token;
        EXPECT_EQ(lenientDouble(value), c.number) << c.token;
    }
}

} // namespace
} // namespace orvo
