/*
 * Holds library_codec to the behaviour of ORVOLibrary's own encode and decode, which the comments
 * call today's writer and reader. Libraries, either generated from a fixed seed or read from a
 * fixture, go through both writers and both readers, and damaged documents must give the same
 * library or the same error text from both. decodeStreaming() is checked apart: it may give no
 * result, but a result it does give must match today's reader. The last test runs the same
 * comparison through a store and its file.
 */
#include "StoreTestSupport.h"

#include "model/OrvoError.h"
#include "store/LibraryCodec.h"
#include "store/LibraryNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvo;
using namespace orvo::test;

namespace {

// The edit cases below look for exact pieces of this file, spaces and line breaks included, so a
// change to its layout can leave them without a match.
QByteArray fullFixture()
{
    return readFile(QStringLiteral(ORVO_FIXTURES_DIR "/../../model/fixtures/library-full.json"));
}

// The outcome of one reader: the library, or the error text.
struct Outcome {
    // Set when the reader succeeded, with error left empty; otherwise empty, with the text in
    // error. Comparing both fields therefore compares success, content and message.
    std::optional<ORVOLibrary> library;
    QString error;
};

// Takes either reader as a callable, so both run through the same handling. Only JsonDecodeError
// counts as an outcome; another exception passes through and fails the test.
template <typename Decode>
Outcome outcomeOf(Decode decode, const QByteArray& bytes)
{
    try {
        return Outcome{decode(bytes), {}};
    } catch (const JsonDecodeError& error) {
        return Outcome{std::nullopt, error.description()};
    }
}

// Texts that a phone, a manifest or a hand could bring: escapes, every
// control character, non-BMP characters, and the lone UTF-16 units that Qt
// reads from a \u escape and writes back as one.
QString hostileText(QRandomGenerator& random, int index)
{
    // The index picks a sample, and through it most texts of a generated library, so these
    // characters turn up in many different fields.
    static const QString samples[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("quote \" backslash \\ slash / tab \t newline \n"),
        QString::fromUtf16(u"\u00e9t\u00e9 \u4e2d\u6587 \U0001F3AC \u2028 \uFEFF"),
        QStringLiteral("/home/crew/Videos/Orvo/harbour/take 1/A001.mov"),
        QString(QChar(0)) + QStringLiteral("nul"),
    };
    QString text = samples[index % std::size(samples)];
    // Adds a control character from 0 to 0x1F at indexes 3, 10, 17 and so on. As 7 and the six
    // samples share no factor, the addition moves on to another sample each time.
    if (index % 7 == 3)
        text += QChar(char16_t(random.bounded(0x20)));
    // The number varies texts that share a sample, and keeps them from being empty: index 0 gives
    // "0".
    return text + QString::number(index);
}

// A library with every field in use, absent optionals among them, extreme
// integers and doubles that need every digit.
ORVOLibrary generatedLibrary(int projects, int takesPerProject, int clipsPerTake)
{
    // The seed is fixed, so the same arguments give the same library in each call.
    // StoreSavesWhatTodaysReaderReads relies on it when it generates its library twice.
    QRandomGenerator random(24);
    // One counter for all the helpers below. It decides which optionals are absent and which
    // values are special, so a field added in the middle shifts the pattern of all that follow.
    int n = 0;
    const auto optionalText = [&]() -> std::optional<QString> {
        ++n;
        // Absent whenever the shared counter is a multiple of 5. As other fields move the counter
        // too, the gap falls on different fields from clip to clip.
        if (n % 5 == 0)
            return std::nullopt;
        return hostileText(random, n);
    };
    const auto optionalInteger = [&]() -> std::optional<qint64> {
        // The limits of the type, and 2^53 + 1, the first whole number a double cannot hold: a
        // writer or reader that went through a double would turn it into 9007199254740992.
        static const qint64 extremes[]
            = {0, -1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 9007199254740993};
        ++n;
        if (n % 4 == 0)
            return std::nullopt;
        // For example, a counter of 3 picks the largest value and 9 picks 2^53 + 1, while 4 is
        // absent and 5 is random over all 64 bits.
        return n % 3 == 0 ? extremes[n % std::size(extremes)] : qint64(random.generate64());
    };
    const auto number = [&]() {
        static const double specials[] = {0.0, -0.0, 1e-310, 1e308, 0.1, 1.0 / 3, 2.0, -1e21, 5e-324};
        ++n;
        if (n % 6 == 0)
            return specials[n % std::size(specials)];
        double value = 0;
        // Random bits give doubles of any size, most of which need all their digits. Bit patterns
        // of infinities and NaN are drawn again, since JSON has no form for them and the encoder
        // throws.
        do {
            const quint64 bits = random.generate64();
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        return value;
    };
    ORVOLibrary library;
    for (int p = 0; p < projects; ++p) {
        ORVOProject project{
            .id = QStringLiteral("project-%1").arg(p), .name = hostileText(random, p), .revision = optionalInteger()};
        for (int t = 0; t < takesPerProject; ++t) {
            // The initialisers in braces run in the order written, so the counter and the random
            // generator advance alike with any compiler.
            ORVOTake take{.id = hostileText(random, t),
                .projectNameAtCapture = optionalText(),
                .projectRevisionAtCapture = optionalInteger(),
                .createdAt = optionalText(),
                .referenceCameraId = optionalText(),
                .timelineFPS = hostileText(random, n++),
                .sourceManifestPath = optionalText()};
            for (int c = 0; c < clipsPerTake; ++c) {
                ORVOClip clip{.id = QStringLiteral("clip-%1-%2-%3").arg(p).arg(t).arg(c),
                    .cameraId = hostileText(random, c),
                    .fileName = hostileText(random, n++),
                    .localPath = optionalText(),
                    .remoteURL = optionalText(),
                    .sizeBytes = optionalInteger(),
                    .sha256 = hostileText(random, n++),
                    .anchorMeaning = optionalText()};
                // Clips 0 to 6 get 0, 1, 2, 3, 0, 1 and 2 anchors, so empty and filled lists both
                // occur. NonFiniteNumberIsNotWritten needs clip 1 to have one.
                for (int a = 0; a < c % 4; ++a)
                    clip.anchors.append(TimingAnchor{number(), number(), number(), number()});
                clip.mediaKind = optionalText();
                // Absent when the counter is a multiple of 3, otherwise true or false. The counter
                // moves once more for hasAudio, so at most one of the two is absent in a clip.
                if (++n % 3)
                    clip.hasVideo = n % 2 == 0;
                if (++n % 3)
                    clip.hasAudio = n % 2 == 1;
                clip.timingSidecarURL = optionalText();
                clip.timingSidecarSHA256 = optionalText();
                clip.deviceId = optionalText();
                clip.deviceName = optionalText();
                clip.originCatalogRevision = optionalInteger();
                take.clips.append(clip);
            }
            project.takes.append(take);
        }
        library.projects.append(project);
    }
    return library;
}

// Replaces three texts with ones that hold half of a surrogate pair: a high unit in the middle, a
// low unit at the start and a high unit at the end. The library needs at least one project, take
// and clip.
void appendLoneSurrogates(ORVOLibrary& library)
{
    ORVOClip& clip = library.projects[0].takes[0].clips[0];
    clip.deviceName = QStringLiteral("lone ") + QChar(char16_t(0xD800)) + QStringLiteral(" high");
    clip.fileName = QString(QChar(char16_t(0xDC00))) + QStringLiteral("low first");
    library.projects[0].name = QStringLiteral("ends with ") + QChar(char16_t(0xDBFF));
}

// Same keys and values. Numbers compare as doubles: Qt reads a whole
// double written in full as an integer, and from its shortest form as
// another integer of the same double.
bool sameJson(const QJsonValue& a, const QJsonValue& b)
{
    // Qt gives integers and doubles the same type, so 3 and 3.0 get past this line and are
    // compared as numbers below.
    if (a.type() != b.type())
        return false;
    // This takes 9007199254740993 and 9007199254740992 for equal. Exact integers are checked
    // elsewhere, by comparing decoded libraries.
    if (a.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.isArray()) {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        // Checked first because at() needs an index within the array. The elements are then
        // compared in order.
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameJson(x.at(i), y.at(i)))
                return false;
        return true;
    }
    if (a.isObject()) {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        // keys() comes sorted, so this compares the sets of keys whatever order they were written
        // in. Once they agree, each lookup in the loop below finds its value.
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!sameJson(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    // Left for texts, booleans and null.
    return a == b;
}

} // namespace

// Crosses each writer with each reader, so that files written by either side stay readable by the
// other.
TEST(LibraryCodec, BothWritersAndBothReadersAgree)
{
    struct Case {
        const char* name;
        ORVOLibrary library;
    };
    // Small and separate from the other libraries, because decodeStreaming() is not required to
    // handle lone surrogates.
    ORVOLibrary withLoneSurrogates = generatedLibrary(1, 1, 1);
    appendLoneSurrogates(withLoneSurrogates);
    const Case cases[] = {
        {"empty", ORVOLibrary()},
        {"full fixture", ORVOLibrary::decode(fullFixture())},
        {"generated", generatedLibrary(12, 9, 7)},
        {"lone surrogates", withLoneSurrogates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray streamed = library_codec::encode(c.library);
        const QByteArray reference = c.library.encode();
        // The two writers may differ in layout and in the form of their numbers, so the parsed
        // trees are compared and not the bytes.
        EXPECT_TRUE(sameJson(QJsonDocument::fromJson(streamed).object(), QJsonDocument::fromJson(reference).object()));
        EXPECT_EQ(ORVOLibrary::decode(streamed), c.library) << "today's reader, new file";
        EXPECT_EQ(library_codec::decode(reference), c.library) << "new reader, today's file";
        // A check of its own: the two lines above would not show a fault that appears only when
        // the new writer meets the new reader.
        EXPECT_EQ(library_codec::decode(streamed), c.library);
        // Plain documents never need the general reader.
        if (c.name != std::string_view("lone surrogates")) {
            // An empty result is unequal to a library, so this also demands that the streaming
            // reader coped alone and did not leave the work to the general one.
            EXPECT_EQ(library_codec::decodeStreaming(streamed), c.library);
            EXPECT_EQ(library_codec::decodeStreaming(reference), c.library);
        }
    }
}

// Checks the written text itself, since a parsed object no longer tells the order of its keys or
// the layout.
TEST(LibraryCodec, KeysComeInAscendingOrderAndAbsentOptionalsAreLeftOut)
{
    const QByteArray written = library_codec::encode(generatedLibrary(2, 3, 5));
    // Qt's writer sorts the keys of every object; the same tree walked in
    // the same order gives the same keys only when each object is sorted.
    const QByteArray sorted = QJsonDocument::fromJson(written).toJson(QJsonDocument::Indented);
    // The sorted text is made from the written one, so both hold the same objects and only the
    // order of keys within an object can differ.
    const QStringList keys = keysInWrittenOrder(written);
    // Guards the comparison below, which two empty lists would pass as well. The library has 30
    // clips, enough for far more than 500 keys.
    EXPECT_GT(keys.size(), 500);
    EXPECT_EQ(keys, keysInWrittenOrder(sorted));
    // An absent optional must leave out its key, not write null. Searching the whole text works
    // because no sample contains the word: the nearest is "nul", and a digit or an escaped control
    // character follows it.
    EXPECT_FALSE(written.contains("null"));
    EXPECT_GT(written.count('\n'), 100) << "pretty-printed";
}

// JSON cannot express infinity or NaN, so encoding must throw and not write a file that no reader
// takes.
TEST(LibraryCodec, NonFiniteNumberIsNotWritten)
{
    for (const double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::quiet_NaN()}) {
        // Two clips, because clip 0 has no anchors and clip 1 has one. The library is built anew
        // for each value, so that only one number in it is bad.
        ORVOLibrary library = generatedLibrary(1, 1, 2);
        library.projects[0].takes[0].clips[1].anchors[0].uncertaintyMs = bad;
        EXPECT_THROW(library_codec::encode(library), JsonEncodeError);
    }
}

// Each case edits the full fixture's text. The new reader must give what
// today's reader gives: the same library, or the same error text.
TEST(LibraryCodec, EveryDocumentReadsAsTodaysReaderReadsIt)
{
    struct Case {
        const char* name;
        // Must occur in the fixture, and all its occurrences are replaced. Empty means that the
        // fixture is used as it is.
        const char* from;
        // The replacement. An empty text takes the piece out, as the cases on missing keys do.
        const char* to;
        // What today's reader does with it, so that no case passes because
        // both readers happen to fail.
        bool reads;
    };
    // The revision cases probe the edges of qint64: 9223372036854775808 is one past the largest
    // value and fails, while -9223372036854775808.000 is exactly the smallest and reads. The same
    // smallest value written with an exponent fails, so the form of a number matters and not just
    // its size.
    const Case cases[] = {
        {"unchanged", "", "", true},
        {"missing timelineFPS", "\"timelineFPS\": \"30000/1001\",", "", false},
        {"timelineFPS null", "\"timelineFPS\": \"30000/1001\"", "\"timelineFPS\": null", false},
        {"timelineFPS number", "\"timelineFPS\": \"30000/1001\"", "\"timelineFPS\": 30", false},
        {"missing anchors", "\"sha256\": \"\",\n              \"anchors\": []", "\"sha256\": \"\"", false},
        {"anchors null", "\"anchors\": []", "\"anchors\": null", false},
        {"anchors an object", "\"anchors\": []", "\"anchors\": {}", false},
        {"anchor a list", "\"anchors\": []", "\"anchors\": [[]]", false},
        {"revision 3.5", "\"revision\": 3.0", "\"revision\": 3.5", false},
        {"revision text", "\"revision\": 3.0", "\"revision\": \"3\"", false},
        {"revision 1e3", "\"revision\": 3.0", "\"revision\": 1e3", true},
        {"revision -0.0", "\"revision\": 3.0", "\"revision\": -0.0", true},
        {"revision 2^53+1 with a fraction", "\"revision\": 3.0", "\"revision\": 9007199254740993.0", true},
        {"revision beyond int64", "\"revision\": 3.0", "\"revision\": 9223372036854775808", false},
        {"revision 2^63 as a double", "\"revision\": 3.0", "\"revision\": 9.223372036854775808e18", false},
        {"revision below int64", "\"revision\": 3.0", "\"revision\": -9223372036854775809", false},
        {"revision -2^63 with zeros", "\"revision\": 3.0", "\"revision\": -9223372036854775808.000", true},
        {"revision -2^63 with an exponent", "\"revision\": 3.0", "\"revision\": -9.223372036854775808e18", false},
        {"revision null", "\"revision\": 3.0", "\"revision\": null", true},
        {"revision true", "\"revision\": 3.0", "\"revision\": true", false},
        {"revision underflow", "\"revision\": 3.0", "\"revision\": 1e-400", false},
        {"hasVideo 1", "\"hasVideo\": true", "\"hasVideo\": 1", false},
        {"hasVideo null", "\"hasVideo\": true", "\"hasVideo\": null", true},
        {"hasVideo text", "\"hasVideo\": true", "\"hasVideo\": \"true\"", false},
        {"camelCase anchor keys", "\"source_seconds\": 1.5, \"reference_seconds\": 2",
            "\"sourceSeconds\": 1.5, \"referenceSeconds\": 2", false},
        {"anchor confidence text", "\"confidence\": 1,", "\"confidence\": \"1\",", false},
        {"anchor below -2^63", "\"confidence\": 1,", "\"confidence\": -9223372036854775809,", true},
        {"anchor -0.0", "\"confidence\": 1,", "\"confidence\": -0.0,", true},
        {"anchor subnormal", "\"confidence\": 1,", "\"confidence\": 2.5e-324,", true},
        {"anchor underflow", "\"confidence\": 1,", "\"confidence\": 1e-400,", false},
        {"anchor overflow", "\"confidence\": 1,", "\"confidence\": 1e400,", false},
        {"anchor zero with a huge exponent", "\"confidence\": 1,", "\"confidence\": 0e999,", true},
        {"clip id null", "\"id\": \"clip-b\"", "\"id\": null", false},
        {"clip sha256 missing", "\"sha256\": \"\",", "", false},
        {"projects not a list", "\"projects\": [", "\"projects\": {\"x\": [", false},
        {"take not an object", "\"takes\": [\n        {", "\"takes\": [ 1, \n        {", false},
        {"localPath number", "\"localPath\": \"/home/crew/Videos/Orvo/A001.mov\"", "\"localPath\": 7", false},
        {"createdAt number", "\"createdAt\": \"2026-12-01T10:15:00Z\"", "\"createdAt\": 1764584100", false},
        {"escaped slash", "\"/media/card/source-manifest.json\"", "\"\\/media\\/card\\/source-manifest.json\"", true},
        {"repeated key, last one good", "\"sha256\": \"\",", "\"sha256\": 5, \"sha256\": \"\",", true},
        {"repeated key, last one bad", "\"sha256\": \"\",", "\"sha256\": \"\", \"sha256\": 5,", false},
        {"repeated list", "\"anchors\": []", "\"anchors\": [7], \"anchors\": []", true},
        {"unknown key holding anything", "\"futureKey\": {\"ignored\": true}",
            "\"futureKey\": [null, 1e999999, {\"a\": [[[\"\\ud800\"]]]}, -0, \"x\"]", false},
        {"unknown key holding an overflow", "\"futureKey\": {\"ignored\": true}", "\"futureKey\": [1e400]", false},
        {"unknown key holding an underflow", "\"futureKey\": {\"ignored\": true}", "\"futureKey\": -1e-400", false},
        {"unknown key holding a long integer", "\"futureKey\": {\"ignored\": true}",
            "\"futureKey\": 123456789012345678901234567890", true},
        {"unknown key nested deeply", "\"futureKey\": {\"ignored\": true}",
            "\"futureKey\": [[[[[[[[[[[[[[[[[[[[{\"a\": 1}]]]]]]]]]]]]]]]]]]]]", true},
        {"byte order mark", "{\n  \"projects\"", "\xEF\xBB\xBF{\n  \"projects\"", true},
        {"lone high surrogate", "Phone \\u00e9", "Phone \\ud800", true},
        {"lone low surrogate", "Phone \\u00e9", "Phone \\udc00", true},
        {"high surrogate then a letter", "Phone \\u00e9", "Phone \\ud800\\u0041", true},
        {"escaped pair", "Phone \\u00e9", "Phone \\ud83c\\udfac", true},
        {"raw three-byte surrogate", "Phone \\u00e9", "Phone \xED\xA0\x80", false},
        {"overlong slash", "Phone \\u00e9", "Phone \xC0\xAF", false},
        {"beyond U+10FFFF", "Phone \\u00e9", "Phone \xF4\x90\x80\x80", false},
        {"truncated sequence", "Phone \\u00e9", "Phone \xE2\x82", false},
        {"escaped NUL", "Phone \\u00e9", "Phone \\u0000", true},
        {"unknown escape", "Phone \\u00e9", "Phone \\q", true},
        {"raw tab in a text", "Phone \\u00e9", "Phone \t", true},
        {"raw 0x1B in a text", "Phone \\u00e9", "Phone \x1B", true},
        {"raw 0x1F in a text", "Phone \\u00e9", "Phone \x1F", true},
        {"fraction without digits", "\"revision\": 3.0", "\"revision\": 3.", true},
        {"number without a leading digit", "\"confidence\": 1,", "\"confidence\": .5,", true},
        {"leading zero", "\"revision\": 3.0", "\"revision\": 03", false},
        {"trailing comma", "\"anchors\": []", "\"anchors\": [],", false},
        {"NUL after the document", "\n  ]\n}", "\n  ]\n}\n\0", true},
        {"garbage after the document", "\n  ]\n}", "\n  ]\n} x", false},
        {"two documents", "\n  ]\n}", "\n  ]\n}{}", false},
    };
    // Read once; each case edits a copy, so no edit carries over to the next.
    const QByteArray base = fullFixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray edited = base;
        const QByteArray from(c.from);
        // The NUL case needs its byte.
        const QByteArray to
            = std::string_view(c.name) == "NUL after the document" ? QByteArray("\n  ]\n}\n\0", 7) : QByteArray(c.to);
        // The unchanged case has nothing to look for, and replacing an empty text would insert
        // between all the bytes.
        if (!from.isEmpty()) {
            // Without this, a piece that no longer occurs would leave the fixture whole and the
            // case would test nothing. The first such piece ends the test, so the cases after it
            // do not run.
            ASSERT_TRUE(edited.contains(from));
            edited.replace(from, to);
        }
        const Outcome today = outcomeOf(ORVOLibrary::decode, edited);
        const Outcome streamed = outcomeOf(library_codec::decode, edited);
        // Pins down today's reader first. If the two readers only had to agree, an edit that broke
        // the document in an unintended way would pass unseen.
        EXPECT_EQ(today.library.has_value(), c.reads) << today.error.toStdString();
        EXPECT_EQ(streamed.library, today.library);
        // The messages must match as well, so it makes no difference to the user which reader
        // refused a document. On success both are empty.
        EXPECT_EQ(streamed.error, today.error);
        // The streaming reader alone never reads a document differently.
        if (const auto fast = library_codec::decodeStreaming(edited)) {
            // No result is allowed here: the streaming reader may give up on an odd document. If
            // it returns a library where today's reader fails, the comparison is with an empty
            // optional and fails.
            EXPECT_EQ(fast, today.library);
        }
    }
}

// Small or odd documents as a whole, from empty input to very deep nesting. No expected result is
// written down; the readers only have to agree.
TEST(LibraryCodec, WholeDocumentsReadAsTodaysReaderReadsThem)
{
    // A depth of 2 gives {"x": [[]], "projects": []}: a valid library but for an unknown key, so
    // the depth alone can make a reader refuse it.
    const auto nested = [](int depth) {
        return "{\"x\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + ", \"projects\": []}";
    };
    const QByteArray documents[] = {
        "",
        " ",
        "[]",
        "1",
        "\"projects\"",
        "null",
        "{}",
        "{\"projects\": []}",
        "{\"projects\": [], \"projects\": null}",
        "{\"projects\": [{}]}",
        "{\"projects\": [null]}",
        "{\"projects\": [{\"id\": \"p\", \"name\": \"n\", \"takes\": [{\"id\": \"t\", \"clips\": []}]}]}",
        nested(300),
        nested(5000),
    };
    for (const QByteArray& document : documents) {
        // Cut short because the deepest document is more than 10,000 bytes long.
        SCOPED_TRACE(document.left(80).toStdString());
        const Outcome today = outcomeOf(ORVOLibrary::decode, document);
        const Outcome streamed = outcomeOf(library_codec::decode, document);
        EXPECT_EQ(streamed.library, today.library);
        EXPECT_EQ(streamed.error, today.error);
        if (const auto fast = library_codec::decodeStreaming(document)) {
            EXPECT_EQ(fast, today.library);
        }
    }
}

// Tests the two token functions directly. An empty result means that the function does not give a
// value for the token, which need not make the whole document an error.
TEST(LibraryCodec, NumberTokens)
{
    using library_codec::numbers::integerValue;
    using library_codec::numbers::numberValue;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    constexpr qint64 maximum = std::numeric_limits<qint64>::max();
    struct IntegerCase {
        const char* token;
        std::optional<qint64> value;
    };
    // A fraction of zeros is still an integer, and so is 1e3. The limits are exact: one step past
    // either gives nothing, not the nearest value that fits.
    const IntegerCase integers[] = {
        {"3", 3},
        {"3.0", 3},
        {"-0", 0},
        {"1e3", 1000},
        {"9223372036854775807", maximum},
        {"-9223372036854775808", minimum},
        {"-9223372036854775808.00", minimum},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"-9.223372036854775808e18", std::nullopt},
        {"3.5", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const IntegerCase& c : integers)
        EXPECT_EQ(integerValue(c.token), c.value) << c.token;

    struct NumberCase {
        const char* token;
        std::optional<double> value;
    };
    // 1e-400 is too small for a double and gives nothing instead of 0. -9223372036854775809 gives
    // nothing either, yet the case "anchor below -2^63" above shows that a document holding it is
    // read.
    const NumberCase numbers[] = {
        {"1", 1.0},
        {"0.1", 0.1},
        {"-1.5e-3", -0.0015},
        {"1e21", 1e21},
        {"1e-400", std::nullopt},
        {"1e400", std::nullopt},
        {"-9223372036854775809", std::nullopt},
    };
    for (const NumberCase& c : numbers)
        EXPECT_EQ(numberValue(c.token), c.value) << c.token;
    // Needs the sign bit, because -0.0 == 0.0 is true and a row in the table would pass with
    // either sign.
    EXPECT_FALSE(std::signbit(*numberValue("-0.0"))) << "Qt reads -0 as 0";
}

// Takes the codec through the store: a file written by today's writer is loaded, changed and
// saved, and today's reader must be able to read the result.
TEST(LibraryCodec, StoreSavesWhatTodaysReaderReads)
{
    StoreFolders folders;
    // Written before the store is made, so that the store finds the library on loading.
    writeFile(folders.libraryFile(), generatedLibrary(3, 4, 5).encode());
    auto store = folders.makeStore();
    ASSERT_FALSE(store->errorMessage());
    // Generated again instead of kept, which works because the seed is fixed.
    EXPECT_EQ(store->library(), generatedLibrary(3, 4, 5));
    // A change is needed to make the store write its file. The accented letter checks that text
    // outside ASCII survives the way to disk and back.
    store->setReferenceCamera(QStringLiteral("cam \u00e9"));
    ASSERT_FALSE(store->errorMessage());
    const ORVOLibrary saved = ORVOLibrary::decode(readFile(folders.libraryFile()));
    EXPECT_EQ(saved, store->library());
    // The comparison above would also hold if the call had changed nothing. This shows that the
    // new camera id reached the first take in the file.
    EXPECT_EQ(saved.projects[0].takes[0].referenceCameraId, QStringLiteral("cam \u00e9"));
}
