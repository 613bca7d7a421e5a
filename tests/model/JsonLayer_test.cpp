/*
 * Pins down the JSON layer: what JsonObjectReader accepts for each kind of field, how its errors
 * describe a failure, and what the writer puts out. Text enters through parseDocument, and the
 * typed getters then throw JsonDecodeError for a missing key or a wrong type. In the other
 * direction a writer collects keys, encodeDocument turns its object into bytes, and
 * writeDocumentFile puts them on disk, where a failed encoding must leave the earlier file as it
 * was.
 */
#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvo;

namespace {

JsonObjectReader parse(const char* json)
{
    return JsonObjectReader::parseDocument(QByteArray(json));
}

// Returns the text of the JsonDecodeError that parsing or read raises. Without an error it gives a
// marker, so a test looking for a message fails with something readable.
QString decodeFailure(const char* json, const std::function<void(const JsonObjectReader&)>& read)
{
    try {
        read(parse(json));
    } catch (const JsonDecodeError& error) {
        return error.description();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(JsonLayer, Int64AcceptsWholeValuesInsideTheRangeOnly)
{
    struct Case {
        const char* token;
        std::optional<qint64> expected;
    };
    // The value counts, not its spelling: 3.0 and 1e2 are whole and read as 3 and 100. The rows
    // next to the limits catch a detour through double, where -9223372036854775809 rounds to the
    // int64 minimum and would be accepted.
    const Case cases[] = {
        {"3", 3},
        {"3.0", 3},
        {"-0", 0},
        {"1e2", 100},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-9223372036854775808.000", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"-9223372036854775808.5", std::nullopt},
        {"-9.223372036854775809e18", std::nullopt},
        {"-99999999999999999999", std::nullopt},
        {"3.5", std::nullopt},
        {"\"3\"", std::nullopt},
        {"true", std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray json = QByteArray("{\"v\": ") + c.token + "}";
        SCOPED_TRACE(c.token);
        if (c.expected) {
            EXPECT_EQ(JsonObjectReader::parseDocument(json).int64("v"), *c.expected);
        } else {
            EXPECT_THROW(JsonObjectReader::parseDocument(json).int64("v"), JsonDecodeError);
        }
    }
}

TEST(JsonLayer, GuardedMinimumStillReadsAsNumber)
{
    // A number field accepts any JSON number, even one an int64 field refuses.
    const auto reader = parse(R"({"n": -9223372036854775809, "s": "-9223372036854775809"})");
    // Doubles near 2^63 lie 1024 or 2048 apart, so 1e4 allows a few steps of rounding. The same
    // digits in quotes are text and must come back unchanged.
    EXPECT_NEAR(reader.number("n"), -9.2233720368547758e18, 1e4);
    EXPECT_EQ(reader.string("s"), QStringLiteral("-9223372036854775809"));
}

TEST(JsonLayer, TypeRulesAndNullHandling)
{
    const auto reader = parse(R"({"s": "x", "n": 1, "b": true, "nul": null, "one": 1, "list": [1]})");
    EXPECT_EQ(reader.string("s"), QStringLiteral("x"));
    EXPECT_EQ(reader.number("n"), 1.0);
    EXPECT_TRUE(reader.flag("b"));
    EXPECT_FALSE(reader.optionalString("nul").has_value());
    EXPECT_FALSE(reader.optionalString("absent").has_value());
    // null and an absent key are treated alike: no value from an optional getter, an error from a
    // required one. A wrong type throws in both, so optionalFlag refuses 1.
    EXPECT_THROW(reader.string("nul"), JsonDecodeError);
    EXPECT_THROW(reader.string("absent"), JsonDecodeError);
    EXPECT_THROW(reader.string("n"), JsonDecodeError);
    EXPECT_THROW(reader.flag("one"), JsonDecodeError);
    EXPECT_THROW(reader.optionalFlag("one"), JsonDecodeError);
    EXPECT_THROW(reader.stringList("list"), JsonDecodeError);
    EXPECT_THROW(reader.child("s"), JsonDecodeError);
}

TEST(JsonLayer, ErrorsNameThePathNeverTheValue)
{
    const QString message
        = decodeFailure(R"({"outer": [{"a": 1}, {"a": "secret-token"}]})", [](const JsonObjectReader& r) {
              // list runs the callback on each element; the failure is in the second one, so the
              // path reads outer[1].a.
              r.list(QStringLiteral("outer"), [](const JsonObjectReader& e) { return e.int64(QStringLiteral("a")); });
          });
    EXPECT_TRUE(message.contains(QStringLiteral("outer[1].a"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << message.toStdString();
}

TEST(JsonLayer, DocumentLevelFailures)
{
    for (const char* bad : {"[]", "\"text\"", "12", "{", "{\"a\":1} x", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(JsonObjectReader::parseDocument(QByteArray(bad)), JsonDecodeError);
    }
    EXPECT_NO_THROW(parse("  {\"a\": \"x\\/y\"}\n"));
    EXPECT_EQ(parse(R"({"a": "x\/y"})").string("a"), QStringLiteral("x/y"));
}

TEST(JsonLayer, WriterOmitsAbsentOptionalsAndSortsKeys)
{
    JsonObjectWriter writer;
    writer.set("b", QStringLiteral(""))
        .set("a", std::optional<QString>())
        .set("C", std::optional<qint64>(7))
        .set("list", QJsonArray())
        .set("big", std::numeric_limits<qint64>::max());
    const QByteArray bytes = json::encodeDocument(writer.object());
    EXPECT_FALSE(bytes.contains("\"a\""));
    EXPECT_FALSE(bytes.contains("null"));
    // Through a double the maximum would round up to 2^63 and lose its digits.
    EXPECT_TRUE(bytes.contains("9223372036854775807"));
    // Keys sort by character code, which puts upper-case C before lower-case b.
    EXPECT_LT(bytes.indexOf("\"C\""), bytes.indexOf("\"b\""));
    EXPECT_LT(bytes.indexOf("\"big\""), bytes.indexOf("\"list\""));
    EXPECT_TRUE(bytes.contains('\n'));
    const auto reread = JsonObjectReader::parseDocument(bytes);
    EXPECT_EQ(reread.int64("big"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reread.string("b"), QString());
}

TEST(JsonLayer, NumbersRoundTripExactly)
{
    // Compared for equality, not closeness: the writer has to give enough digits, up to 17 for a
    // value such as 1/3, to get the same double back.
    for (double value : {0.1, 1.0 / 3.0, 1e-300, 123456789.123456789, -0.0, 5e300}) {
        JsonObjectWriter writer;
        writer.set("v", value);
        EXPECT_EQ(JsonObjectReader::parseDocument(json::encodeDocument(writer.object())).number("v"), value);
    }
}

TEST(JsonLayer, NonFiniteNumbersAreNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.json");
    {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("{\"old\": true}\n");
    }
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        JsonObjectWriter inner;
        inner.set("x", bad);
        JsonObjectWriter outer;
        // The bad number sits in an object within an array, so a check of the top level alone
        // would miss it. Qt writes null for such numbers, which would lose them without an error.
        outer.set("nested", QJsonArray{inner.object()});
        EXPECT_THROW(json::encodeDocument(outer.object()), JsonEncodeError);
        EXPECT_THROW(json::writeDocumentFile(path, outer.object()), JsonEncodeError);
    }
    QFile reread(path);
    ASSERT_TRUE(reread.open(QIODevice::ReadOnly));
    EXPECT_EQ(reread.readAll(), QByteArray("{\"old\": true}\n"));
}

TEST(JsonLayer, AtomicWriteReplacesAndReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.json");
    JsonObjectWriter writer;
    writer.set("k", QStringLiteral("v"));
    json::writeDocumentFile(path, writer.object());
    EXPECT_EQ(JsonObjectReader::parseDocument([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }())
                  .string("k"),
        QStringLiteral("v"));
    // A regular file where the folder should be.
    QFile blocker(dir.filePath("notadir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The object encodes without trouble; notadir is a file, so no path can exist below it, and
    // that failure has its own type.
    EXPECT_THROW(json::writeDocumentFile(dir.filePath("notadir/doc.json"), writer.object()), FileSystemError);
}
