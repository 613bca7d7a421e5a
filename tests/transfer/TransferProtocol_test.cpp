/*
 * Pins down the rules for the texts and URLs of the transfer protocol: digests, pairing codes,
 * origins, request URLs, Content-Range and ETag values, and the error type. Larger sets of inputs
 * sit in tables that pair each input with its expected result, and SCOPED_TRACE puts the failing
 * row into the message. Bad input shows up in different ways: the validity checks return false,
 * the parsers return std::nullopt, and the URL builders raise an error whose text
 * protocolErrorText hands back for comparison. The constants shared by the tests are const, so no
 * test depends on another having run.
 */
#include "transfer/TransferProtocol.h"
#include "transfer/TransferProtocolError.h"

#include "ErrorText.h"

#include <gtest/gtest.h>

using namespace orvo;
using orvo::test::protocolErrorText;
namespace tp = orvo::TransferProtocol;

namespace {

// 64 hexadecimal digits in lower case, which is the normalized form, so tests can use it both as
// input and as the expected result.
const QString kDigest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// Cuts the digest into pairs and joins them with colons, so "9f86d0" becomes "9f:86:d0". A
// 64-digit digest gives 32 pairs and 31 colons, 95 characters in all.
QString colonPairs(const QString& digest)
{
    QStringList pairs;
    for (int i = 0; i < digest.size(); i += 2)
        pairs.append(digest.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

// QUrl lower-cases the host, which is why the expected URLs below read "phone.local". The port is
// not the HTTPS default, so a reference that leaves the port out has a different origin.
const QUrl kCatalog(QStringLiteral("https://Phone.local:8443/orvo/v1/catalog"));
// Contains upper-case letters on purpose of the route test, where the lower-cased ID has to count
// as a different one.
const QString kClipId = QStringLiteral("2F0C8F5E-7B1A-4C9D-9E3F-0A1B2C3D4E5F");

} // namespace

TEST(TransferProtocol, ConstantsAreTheProtocolValues)
{
    // The values are written out instead of being derived, so a change to a constant in the header
    // fails here. The chunk size comes to 8388608 bytes.
    EXPECT_EQ(tp::pairingCodeLength, 6);
    EXPECT_EQ(tp::maximumSessionLifetime, 900.0);
    EXPECT_EQ(tp::chunkSize, 8 * 1024 * 1024);
}

TEST(TransferProtocol, NormalizedSHA256DropsSeparatorsAndLowerCases)
{
    // The call to replace() binds tighter than the +, so index 2 is the first colon of the digest
    // and not a place in the leading blanks. The text then starts "9F-86:D0", which mixes both
    // separators; the tail adds a tab, a no-break space and a Unicode line separator.
    const QString messy = QStringLiteral("  ") + colonPairs(kDigest.toUpper()).replace(2, 1, QStringLiteral("-"))
        + QStringLiteral(" \t\u00a0\u2028\n");
    EXPECT_EQ(tp::normalizedSHA256(messy), kDigest);
    // QString compares null and empty as equal, so this line only requires that no characters come
    // back.
    EXPECT_EQ(tp::normalizedSHA256(QString()), QString());
    // Only separators go; anything else stays for the validity test to judge.
    EXPECT_EQ(tp::normalizedSHA256(QStringLiteral("A_B.c")), QStringLiteral("a_b.c"));
    // Lower-casing covers full-width letters, but they are not folded to ASCII: full-width A and B
    // become full-width a and b.
    EXPECT_EQ(tp::normalizedSHA256(QStringLiteral("\uFF21:\uFF22")), QStringLiteral("\uFF41\uFF42"));
}

TEST(TransferProtocol, IsValidSHA256)
{
    struct Case {
        QString value;
        bool valid;
    };
    // Separators and case do not matter, since the colon form and a trailing line break pass. What
    // is left must be exactly 64 hexadecimal digits: 63 and 65 both fail, and so does a "g" in the
    // last place. Full-width digits count as hexadecimal. The row with the combining mark has 64
    // visible characters, but the last one is no longer a plain digit.
    const Case cases[] = {
        {kDigest, true},
        {kDigest.toUpper(), true},
        {colonPairs(kDigest.toUpper()), true},
        {kDigest + QStringLiteral("\n"), true},
        {kDigest.left(63), false},
        {kDigest + QStringLiteral("0"), false},
        {kDigest.left(63) + QStringLiteral("g"), false},
        {QString(64, QChar(0xFF10)), true}, // full-width zeros
        {QString(64, QChar(0x0660)), false}, // Arabic-Indic zeros are no hexadecimal digits
        {kDigest.left(63) + QStringLiteral("a\u0301"), false}, // combining mark after a digit
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(tp::isValidSHA256(c.value), c.valid);
    }
}

TEST(TransferProtocol, ShortFingerprintShowsTheFirst128Bits)
{
    // 128 bits are 32 hexadecimal digits, shown as eight upper-case groups of four. The colons of
    // the input are dropped before grouping, otherwise they would take up places in the groups.
    EXPECT_EQ(tp::shortFingerprint(colonPairs(kDigest)), QStringLiteral("9F86 D081 884C 7D65 9A2F EAA0 C55A D015"));
    // Input that is no valid digest gives a fixed word instead of a shortened piece of it, so a
    // partial value cannot pass for a fingerprint.
    EXPECT_EQ(tp::shortFingerprint(QStringLiteral("abc")), QStringLiteral("Unavailable"));
    EXPECT_EQ(tp::shortFingerprint(QString()), QStringLiteral("Unavailable"));
}

TEST(TransferProtocol, IsValidPairingCodeCountsCharactersAndUsesTheNumericType)
{
    struct Case {
        QString code;
        bool valid;
    };
    // Length is counted in visible characters, not in UTF-16 units: the row with the combining
    // mark has seven units and the one with the mathematical digits has eight, yet both count as
    // six characters. Code that checks QString::size() instead would refuse them.
    const Case cases[] = {
        {QStringLiteral("123456"), true},
        {QStringLiteral("12345"), false},
        {QStringLiteral("1234567"), false},
        {QStringLiteral("123 456"), false},
        {QStringLiteral("12345a"), false},
        {QStringLiteral(" 123456"), false}, // nothing is trimmed here
        {QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666"), true}, // Arabic-Indic digits
        {QStringLiteral("\u00bd\u2163\u2460123"), true}, // fraction, Roman numeral, circled one
        {QStringLiteral("\u4e00\u4e8c\u4e09\u56db\u4e94\u516d"), true}, // CJK numerals have a numeric type
        {QStringLiteral("1\u030123456"), true}, // six characters; the first has a combining mark
        {QString::fromUcs4(U"\U0001D7CE\U0001D7CF2345"), true}, // mathematical digits outside the BMP
        {QStringLiteral("\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16"), true},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(tp::isValidPairingCode(c.code), c.valid);
    }
}

TEST(TransferProtocol, Origin)
{
    struct Case {
        const char* url;
        std::optional<QString> origin;
    };
    // An origin is scheme, host and port, with scheme and host in lower case and the port always
    // written. A missing port is filled in for http (80) and https (443) but not for ftp, so an
    // ftp URL has an origin only when it names its port. Port 0 gives none. An IPv6 host loses its
    // brackets, so the result is a text to compare and not a URL to parse again.
    const Case cases[] = {
        {"https://Phone.LOCAL/x", QStringLiteral("https://phone.local:443")},
        {"HTTPS://phone.local:443/y?q#f", QStringLiteral("https://phone.local:443")},
        {"https://phone.local:8443/", QStringLiteral("https://phone.local:8443")},
        {"http://phone.local/", QStringLiteral("http://phone.local:80")},
        {"http://phone.local:443/", QStringLiteral("http://phone.local:443")},
        {"ftp://phone.local/", std::nullopt},
        {"ftp://phone.local:21/", QStringLiteral("ftp://phone.local:21")},
        {"https://phone.local:0/", std::nullopt},
        {"https://[FE80::1]:8443/", QStringLiteral("https://fe80::1:8443")},
        {"/relative/path", std::nullopt},
        {"mailto:someone", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(tp::origin(QUrl(QString::fromUtf8(c.url))), c.origin);
    }
    // Path and letter case are ignored, and the implied port 443 equals the written one.
    EXPECT_TRUE(
        tp::isSameOrigin(QUrl(QStringLiteral("https://a.local/")), QUrl(QStringLiteral("https://A.local:443/z"))));
    EXPECT_FALSE(
        tp::isSameOrigin(QUrl(QStringLiteral("https://a.local/")), QUrl(QStringLiteral("https://a.local:8443/"))));
    // Two URLs without an origin compare as equal, so a true result does not by itself mean that
    // either URL has an origin.
    EXPECT_TRUE(tp::isSameOrigin(QUrl(QStringLiteral("/a")), QUrl(QStringLiteral("/b"))));
    EXPECT_FALSE(tp::isSameOrigin(QUrl(QStringLiteral("/a")), QUrl(QStringLiteral("https://a.local/"))));
}

TEST(TransferProtocol, EndpointKeepsTheOriginAndReplacesPathQueryAndFragment)
{
    const QUrl base(QStringLiteral("https://user@Phone.local:8443/orvo/v1/catalog?x=1#top"));
    // The path comes without a leading slash and gets one. The user part of the base URL is kept,
    // while its query and fragment are dropped.
    const QUrl url = tp::endpoint(base, QStringLiteral("orvo/v1/pair"));
    EXPECT_EQ(url.toString(), QStringLiteral("https://user@phone.local:8443/orvo/v1/pair"));
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());

    // A "?" or "#" in the path stays part of the path.
    const QUrl odd = tp::endpoint(base, QStringLiteral("/a?b#c"));
    // path() returns the decoded text, and the fully encoded form shows %3F and %23. Were the path
    // parsed as a URL reference instead, "b#c" would be split into query and fragment.
    EXPECT_EQ(odd.path(), QStringLiteral("/a?b#c"));
    EXPECT_FALSE(odd.hasQuery());
    EXPECT_EQ(odd.toString(QUrl::FullyEncoded), QStringLiteral("https://user@phone.local:8443/a%3Fb%23c"));

    // An advertised path with line breaks or a NUL cannot reach the request
    // line as they stand: the URL that is sent carries them encoded.
    const QUrl controls = tp::endpoint(base, QString::fromUtf8("/p\r\nX-Evil: 1\0z", 15));
    // The explicit length of 15 in fromUtf8 keeps the NUL and the "z" after it; without a length
    // the text would end at the NUL. In the result CR, LF, blank and NUL appear as %0D, %0A, %20
    // and %00.
    EXPECT_EQ(
        controls.toString(QUrl::FullyEncoded), QStringLiteral("https://user@phone.local:8443/p%0D%0AX-Evil:%201%00z"));

    EXPECT_EQ(
        protocolErrorText([] { tp::endpoint(QUrl(QStringLiteral("http://phone.local/c")), QStringLiteral("/p")); }),
        QStringLiteral("Authenticated transfer requires HTTPS."));
    // An empty URL has no scheme, so it fails the same HTTPS check as the http URL.
    EXPECT_EQ(protocolErrorText([] { tp::endpoint(QUrl(), QStringLiteral("/p")); }),
        QStringLiteral("Authenticated transfer requires HTTPS."));
}

TEST(TransferProtocol, ResolvedFileURLStaysOnTheCatalogOrigin)
{
    // "/orvo/v1/files/x" replaces the whole path of the catalog URL. The relative "files/x" below
    // replaces just its last segment, "catalog", and so arrives at the same address.
    EXPECT_EQ(tp::resolvedFileURL(QStringLiteral("/orvo/v1/files/x"), kCatalog).toString(),
        QStringLiteral("https://phone.local:8443/orvo/v1/files/x"));
    EXPECT_EQ(tp::resolvedFileURL(QStringLiteral("files/x"), kCatalog).toString(),
        QStringLiteral("https://phone.local:8443/orvo/v1/files/x"));
    EXPECT_EQ(tp::resolvedFileURL(QStringLiteral("HTTPS://PHONE.local:8443/f"), kCatalog).toString(),
        QStringLiteral("https://phone.local:8443/f"));

    // The first rows each break the origin: another host, the default port, another port, plain
    // http, and a reference that starts with "//" and brings its own host. The empty reference
    // would resolve to the catalog itself and is refused as well. The last two have the right
    // origin but are malformed: a raw blank and a broken percent escape.
    const char* refused[] = {
        "https://other.local:8443/orvo/v1/files/x",
        "https://phone.local/orvo/v1/files/x",
        "https://phone.local:9443/orvo/v1/files/x",
        "http://phone.local:8443/orvo/v1/files/x",
        "//other.local:8443/orvo/v1/files/x",
        "file:///etc/passwd",
        "",
        "/orvo/v1/files/a b",
        "https://phone.local:8443/%zz",
    };
    for (const char* reference : refused) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(protocolErrorText([&] { tp::resolvedFileURL(QString::fromUtf8(reference), kCatalog); }),
            QStringLiteral("Catalog file URL must remain on the authenticated HTTPS origin."));
    }
}

TEST(TransferProtocol, ResolvedClipURLRequiresTheImmutableRoute)
{
    const QString route = QStringLiteral("/orvo/v1/files/") + kClipId;
    const QString sidecar = route + QStringLiteral(".timing.json");
    EXPECT_EQ(tp::resolvedClipURL(route, kClipId, kCatalog, false).path(), route);
    EXPECT_EQ(tp::resolvedClipURL(sidecar, kClipId, kCatalog, true).path(), sidecar);
    // The route is compared after resolving: from /orvo/v1/catalog, ".." leads to /orvo/, and the
    // rest makes it /orvo/v1/files/ plus the ID.
    EXPECT_EQ(tp::resolvedClipURL(QStringLiteral("../v1/files/") + kClipId, kClipId, kCatalog, false).path(), route);

    const QString mismatch = QStringLiteral("Catalog file route does not match its immutable clip ID.");
    struct Case {
        QString reference;
        bool sidecar;
    };
    // The resolved URL has to be the exact route. Even a bare "?" is refused, so it is the
    // presence of a query that counts, not its content. The last two rows swap the sidecar flag:
    // the timing file is refused as a clip and the clip as a timing file.
    const Case refused[] = {
        {route + QStringLiteral("?download=1"), false},
        {route + QStringLiteral("?"), false},
        {route + QStringLiteral("#part"), false},
        {route + QStringLiteral("/"), false},
        {QStringLiteral("/orvo/v1/files/") + kClipId.toLower(), false},
        {QStringLiteral("/orvo/v1/files/00000000-0000-0000-0000-000000000000"), false},
        {sidecar, false},
        {route, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.reference.toStdString());
        EXPECT_EQ(protocolErrorText([&] { tp::resolvedClipURL(c.reference, kClipId, kCatalog, c.sidecar); }), mismatch);
    }
    // The origin rule comes first.
    EXPECT_EQ(protocolErrorText([&] {
        tp::resolvedClipURL(QStringLiteral("http://phone.local:8443") + route, kClipId, kCatalog, false);
    }),
        QStringLiteral("Catalog file URL must remain on the authenticated HTTPS origin."));
}

TEST(TransferProtocol, ParseContentRange)
{
    using R = tp::ContentRange;
    struct Case {
        const char* value;
        std::optional<R> range;
    };
    // Both ends of a range are inclusive, so 0-8388607 is 8388608 bytes, exactly one chunk, and
    // the end must stay below the total: 0-4/5 would fit, 0-5/5 does not. Blanks around the value
    // and the case of "bytes" are ignored, but exactly one blank must follow the unit. The largest
    // total accepted is the 64-bit signed maximum; one more is refused instead of wrapping round.
    // Unlike pairing codes, the numbers take ASCII digits only.
    const Case cases[] = {
        {"bytes 0-8388607/20000000", R{0, 8388607, 20000000}},
        {"  BYTES 5-9/10 \r\n", R{5, 9, 10}},
        {"bytes 0-0/1", R{0, 0, 1}},
        {"bytes +0-+4/+5", R{0, 4, 5}},
        {"bytes 0-9223372036854775806/9223372036854775807", R{0, 9223372036854775806LL, 9223372036854775807LL}},
        {"bytes 0-4/9223372036854775808", std::nullopt},
        {"bytes=0-4/5", std::nullopt},
        {"bytes  0-4/5", std::nullopt},
        {"bytes0-4/5", std::nullopt},
        {"bytes */5", std::nullopt},
        {"bytes 0-4/*", std::nullopt},
        {"bytes 4-3/5", std::nullopt},
        {"bytes 0-5/5", std::nullopt},
        {"bytes 0-4/0", std::nullopt},
        {"bytes -1-4/5", std::nullopt},
        {"bytes 0--4/5", std::nullopt},
        {"bytes 0-4/5/6", std::nullopt},
        {"bytes 0-4/", std::nullopt},
        {"bytes -4/5", std::nullopt},
        {"bytes 0-4 /5", std::nullopt},
        {"bytes 0-\uff14/5", std::nullopt},
        {"bytes 0-4/+", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tp::parseContentRange(QString::fromUtf8(c.value)), c.range);
    }
}

TEST(TransferProtocol, NormalizedETagDigest)
{
    const QString upper = kDigest.toUpper();
    struct Case {
        QString value;
        std::optional<QString> digest;
    };
    // The weak marker "W/" and the quotes are optional, but the "sha256:" prefix is required, so a
    // quoted bare digest is refused. The rest goes by the digest rules: colons and upper case are
    // accepted, and the result is the normalized form. A blank between "W/" and the quote is not
    // tolerated.
    const Case cases[] = {
        {QStringLiteral("W/\"sha256:") + upper + QStringLiteral("\""), kDigest},
        {QStringLiteral("w/\"SHA256:") + kDigest + QStringLiteral("\""), kDigest},
        {QStringLiteral("\"sha256:") + kDigest + QStringLiteral("\""), kDigest},
        {QStringLiteral("sha256:") + kDigest, kDigest},
        {QStringLiteral("  sha256:") + colonPairs(kDigest) + QStringLiteral("  "), kDigest},
        {QStringLiteral("sha256-") + kDigest, std::nullopt},
        {QStringLiteral("W/ \"sha256:") + kDigest + QStringLiteral("\""), std::nullopt},
        {QStringLiteral("\"") + kDigest + QStringLiteral("\""), std::nullopt},
        {QStringLiteral("sha256:") + kDigest.left(63), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(tp::normalizedETagDigest(c.value), c.digest);
    }
}

TEST(TransferProtocolError, TextsAndEquality)
{
    const auto notFound = TransferProtocolError::http(404);
    EXPECT_EQ(notFound.description(), QStringLiteral("Transfer server returned HTTP 404."));
    EXPECT_EQ(notFound.statusCode(), 404);
    EXPECT_TRUE(notFound.isTransportOrProtocolFailure());
    const auto a = TransferProtocolError::invalid(QStringLiteral("Same."));
    EXPECT_EQ(a.description(), QStringLiteral("Same."));
    EXPECT_EQ(a, TransferProtocolError::invalid(QStringLiteral("Same.")));
    EXPECT_FALSE(a == TransferProtocolError::invalid(QStringLiteral("same.")));
    EXPECT_FALSE(notFound == TransferProtocolError::http(500));
    EXPECT_EQ(notFound, TransferProtocolError::http(404));
    // Both errors have the same description, so equality has to look at more than the text.
    EXPECT_FALSE(TransferProtocolError::invalid(QStringLiteral("Transfer server returned HTTP 404.")) == notFound);
}
