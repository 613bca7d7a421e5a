/*
 * Checks how a resolved DNS-SD service becomes a device, without any network: the tests build a
 * resolution by hand and pass it to deviceFromResolution. The service type sets the default
 * scheme, host and port complete the catalog URL, and the TXT entries override defaults or add
 * texts. Two outcomes are kept apart throughout: an unusable host, port or scheme gives no device,
 * whereas an empty or undecodable TXT value falls back to a default or counts as absent. The last
 * tests look at the TXT decoding and the service key by themselves.
 */
#include "transfer/DiscoveryRules.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::discovery;

namespace {

const QString kTransfer = QStringLiteral("_orvo-transfer._tcp.");
const QString kLegacy = QStringLiteral("_orvo._tcp.");
// A byte array, because TXT entries are raw bytes and need not be valid text. The mixed case shows
// whether the advertised form is preserved.
const QByteArray kDigest = "0123456789abcdef0123456789abcdef0123456789ABCDEF0123456789ABCDEF";

// Host and TXT record are optional so that tests can tell a missing value from an empty one.
DnsSdResolution resolution(std::optional<QString> host, int port, std::optional<QList<QByteArray>> txt)
{
    DnsSdResolution r;
    r.hostName = std::move(host);
    r.port = port;
    r.txtRecord = std::move(txt);
    return r;
}

// Fixes name, host and port to usable values, so any difference in the result comes from the TXT
// entries or the type.
std::optional<DiscoveredDevice> deviceWithTxt(const QList<QByteArray>& txt, const QString& type = kTransfer)
{
    return deviceFromResolution(QStringLiteral("Phone"), type, resolution(QStringLiteral("phone.local."), 8443, txt));
}

} // namespace

TEST(DiscoveryRules, TransferServiceWithFullTxtRecordSupportsAuthenticatedTransfer)
{
    // The input differs from the expected URL in three ways: the host has a capital letter and a
    // trailing dot, and the catalog path lacks its leading slash. The unknown key "other" must not
    // disturb the rest.
    const auto device = deviceFromResolution(QStringLiteral("Studio Phone"), kTransfer,
        resolution(QStringLiteral("Phone.local."), 8443,
            QList<QByteArray>{"catalog=orvo/v2/catalog", "pair=/orvo/v2/pair", "sessionId=session-7",
                "deviceId=device-3", "fp=" + kDigest, "other=ignored"}));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->serviceName, QStringLiteral("Studio Phone"));
    // QUrl keeps scheme and host in their canonical lower case.
    EXPECT_EQ(
        device->catalogURL.toString(QUrl::FullyEncoded), QStringLiteral("https://phone.local:8443/orvo/v2/catalog"));
    EXPECT_EQ(device->serviceType, kTransfer);
    EXPECT_EQ(device->pairPath, QStringLiteral("/orvo/v2/pair"));
    EXPECT_EQ(device->deviceId, QStringLiteral("device-3"));
    EXPECT_EQ(device->sessionId, QStringLiteral("session-7"));
    EXPECT_EQ(device->certificateSHA256, QString::fromLatin1(kDigest)); // kept as advertised
    EXPECT_FALSE(device->foregroundOnly);
    EXPECT_TRUE(device->supportsAuthenticatedTransfer());
}

TEST(DiscoveryRules, NoTxtRecordOrAnEmptyOneKeepsEveryDefault)
{
    // Three forms of "nothing advertised": no record, a record without entries, and a record with
    // one empty entry. All must give the same device.
    for (const auto& txt : {std::optional<QList<QByteArray>>(), std::optional<QList<QByteArray>>(QList<QByteArray>{}),
             std::optional<QList<QByteArray>>(QList<QByteArray>{QByteArray()})}) {
        const auto device = deviceFromResolution(
            QStringLiteral("Phone"), kTransfer, resolution(QStringLiteral("phone.local"), 8443, txt));
        ASSERT_TRUE(device);
        EXPECT_EQ(device->catalogURL.toString(), QStringLiteral("https://phone.local:8443/orvo/v1/catalog"));
        EXPECT_EQ(device->pairPath, QStringLiteral("/orvo/v1/pair"));
        EXPECT_FALSE(device->deviceId);
        EXPECT_FALSE(device->sessionId);
        EXPECT_FALSE(device->certificateSHA256);
        EXPECT_FALSE(device->foregroundOnly);
        // The scheme is https here, so HTTPS alone is not enough for authenticated transfer.
        EXPECT_FALSE(device->supportsAuthenticatedTransfer());
        EXPECT_EQ(device->fingerprintDisplay(), QStringLiteral("Unavailable"));
    }
}

TEST(DiscoveryRules, CatalogURLFromTypeHostPortAndTxt)
{
    struct Case {
        const char* what;
        QString type;
        std::optional<QString> host;
        int port;
        QList<QByteArray> txt;
        const char* url; // nullptr: no device
    };
    // An empty or undecodable scheme keeps the default of the type, but one with invalid syntax,
    // such as "1https", yields no device. The port is written even when it is the default. One
    // trailing dot of the host is removed: "p.local.." becomes "p.local.", and "." becomes empty
    // and is refused. Hosts with a slash or "@" are refused because, as URL text, part of them
    // would be read as path or user info. The catalog value is purely a path, so "?" becomes %3F
    // and "%41" becomes %2541 instead of turning into "A".
    const Case cases[] = {
        {"legacy defaults to http", kLegacy, QStringLiteral("cam.local."), 8080, {},
            "http://cam.local:8080/orvo/v1/catalog"},
        {"scheme https on legacy", kLegacy, QStringLiteral("cam.local"), 8080, {"scheme=https"},
            "https://cam.local:8080/orvo/v1/catalog"},
        {"empty scheme keeps default", kTransfer, QStringLiteral("p.local"), 1, {"scheme="},
            "https://p.local:1/orvo/v1/catalog"},
        {"scheme not UTF-8 keeps default", kLegacy, QStringLiteral("p.local"), 80, {"scheme=\xff"},
            "http://p.local:80/orvo/v1/catalog"},
        {"other scheme as given", kTransfer, QStringLiteral("p.local"), 9, {"scheme=x-orvo+v1.2"},
            "x-orvo+v1.2://p.local:9/orvo/v1/catalog"},
        {"scheme case is canonical", kLegacy, QStringLiteral("p.local"), 9, {"scheme=HTTPS"},
            "https://p.local:9/orvo/v1/catalog"},
        {"scheme key is case-sensitive", kLegacy, QStringLiteral("p.local"), 9, {"Scheme=https"},
            "http://p.local:9/orvo/v1/catalog"},
        {"scheme starting with a digit", kTransfer, QStringLiteral("p.local"), 9, {"scheme=1https"}, nullptr},
        {"scheme with a blank", kTransfer, QStringLiteral("p.local"), 9, {"scheme=ht tps"}, nullptr},
        {"scheme with a colon", kTransfer, QStringLiteral("p.local"), 9, {"scheme=https:"}, nullptr},
        {"port 443 is written", kTransfer, QStringLiteral("p.local"), 443, {}, "https://p.local:443/orvo/v1/catalog"},
        {"port 80 is written", kLegacy, QStringLiteral("p.local"), 80, {}, "http://p.local:80/orvo/v1/catalog"},
        {"only one trailing dot removed", kTransfer, QStringLiteral("p.local.."), 9, {},
            "https://p.local.:9/orvo/v1/catalog"},
        {"no host name", kTransfer, std::nullopt, 8443, {}, nullptr},
        {"empty host name", kTransfer, QString(), 8443, {}, nullptr},
        {"host name of a dot", kTransfer, QStringLiteral("."), 8443, {}, nullptr},
        {"host with a blank", kTransfer, QStringLiteral("my phone.local"), 8443, {}, nullptr},
        {"host with a slash", kTransfer, QStringLiteral("evil.com/x"), 8443, {}, nullptr},
        {"host with userinfo", kTransfer, QStringLiteral("user@evil.com"), 8443, {}, nullptr},
        {"port 0", kTransfer, QStringLiteral("p.local"), 0, {}, nullptr},
        {"negative port", kTransfer, QStringLiteral("p.local"), -1, {}, nullptr},
        {"catalog without slash", kTransfer, QStringLiteral("p.local"), 9, {"catalog=media/list"},
            "https://p.local:9/media/list"},
        {"catalog with slash", kTransfer, QStringLiteral("p.local"), 9, {"catalog=/media/list"},
            "https://p.local:9/media/list"},
        {"empty catalog", kTransfer, QStringLiteral("p.local"), 9, {"catalog="}, "https://p.local:9/orvo/v1/catalog"},
        {"catalog key alone", kTransfer, QStringLiteral("p.local"), 9, {"catalog"},
            "https://p.local:9/orvo/v1/catalog"},
        {"catalog not UTF-8", kTransfer, QStringLiteral("p.local"), 9, {"catalog=/a\xc0\xaf"},
            "https://p.local:9/orvo/v1/catalog"},
        {"Catalog key ignored", kTransfer, QStringLiteral("p.local"), 9, {"Catalog=/x"},
            "https://p.local:9/orvo/v1/catalog"},
        {"query, fragment, percent and blank stay in the path", kTransfer, QStringLiteral("p.local"), 9,
            {"catalog=/a?b=1#frag%41 z"}, "https://p.local:9/a%3Fb=1%23frag%2541%20z"},
        {"line breaks stay in the path, encoded", kTransfer, QStringLiteral("p.local"), 9, {"catalog=/a\r\nX: 1\x01"},
            "https://p.local:9/a%0D%0AX:%201%01"},
        {"double slash stays a path", kTransfer, QStringLiteral("p.local"), 9, {"catalog=//evil.com/c"},
            "https://p.local:9//evil.com/c"},
        {"UTF-8 path", kTransfer, QStringLiteral("p.local"), 9, {"catalog=/k\xc3\xa4talog"},
            "https://p.local:9/k%C3%A4talog"},
        {"first of duplicate keys", kTransfer, QStringLiteral("p.local"), 9, {"catalog=/one", "catalog=/two"},
            "https://p.local:9/one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto device = deviceFromResolution(QStringLiteral("Phone"), c.type, resolution(c.host, c.port, c.txt));
        if (!c.url) {
            // The streamed text is evaluated only when the expectation fails, which means that a
            // device exists, so dereferencing it here is fine.
            EXPECT_FALSE(device) << device->catalogURL.toString().toStdString();
            continue;
        }
        // Stops the whole test and not just this row, because the lines below dereference the
        // device.
        ASSERT_TRUE(device);
        EXPECT_EQ(device->catalogURL.toString(QUrl::FullyEncoded), QString::fromUtf8(c.url));
        // Complements the comparison above: nothing from the catalog entry may end up in the query
        // or fragment.
        EXPECT_TRUE(device->catalogURL.query().isEmpty());
        EXPECT_TRUE(device->catalogURL.fragment().isEmpty());
    }
}

TEST(DiscoveryRules, PairingPathFollowsTheCatalogPathRule)
{
    // As with the catalog path, a missing slash is added, and an empty, valueless or undecodable
    // entry gives the default. "Pair" is a different key and is ignored.
    const std::pair<QList<QByteArray>, const char*> cases[] = {
        {{}, "/orvo/v1/pair"}, {{"pair=p/2"}, "/p/2"}, {{"pair=/p/2"}, "/p/2"}, {{"pair="}, "/orvo/v1/pair"},
        {{"pair"}, "/orvo/v1/pair"}, {{"pair=\xff"}, "/orvo/v1/pair"}, {{"Pair=/x"}, "/orvo/v1/pair"},
        {{"pair=/a b?c"}, "/a b?c"}, // a path value, encoded only when a URL is built from it
    };
    for (const auto& [txt, pairPath] : cases) {
        SCOPED_TRACE(txt.join(' ').toStdString());
        const auto device = deviceWithTxt(txt);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->pairPath, QString::fromUtf8(pairPath));
    }
}

TEST(DiscoveryRules, AdvertisedTextsAreKeptExactlyAndDropWhenNotUTF8)
{
    using Text = std::optional<QString>;
    struct Case {
        const char* what;
        QList<QByteArray> txt;
        Text deviceId;
        Text sessionId;
        Text fp;
    };
    // Absent and empty are different results here: "deviceId=" and a bare "deviceId" are present
    // with an empty text, while bytes that are not UTF-8 leave the field unset. The undecodable
    // rows use a stray byte, an encoded surrogate and a sequence cut short. Values are not
    // trimmed, so " s " keeps its blanks, and only the first "=" separates key and value, so
    // "sessionId=a=b" gives "a=b".
    const Case cases[] = {
        {"absent", {}, std::nullopt, std::nullopt, std::nullopt},
        {"values", {"deviceId=d 1", "sessionId= s ", "fp=AB:CD"}, QStringLiteral("d 1"), QStringLiteral(" s "),
            QStringLiteral("AB:CD")},
        {"empty values are present", {"deviceId=", "sessionId=", "fp="}, QString(""), QString(""), QString("")},
        {"keys without a value are present and empty", {"deviceId", "sessionId", "fp"}, QString(""), QString(""),
            QString("")},
        {"not UTF-8 counts as absent", {"deviceId=\xff", "sessionId=\xed\xa0\x80", "fp=\xe2\x82"}, std::nullopt,
            std::nullopt, std::nullopt},
        {"keys are case-sensitive", {"DeviceId=d", "sessionid=s", "FP=f"}, std::nullopt, std::nullopt, std::nullopt},
        {"value after the first equals sign", {"sessionId=a=b"}, std::nullopt, QStringLiteral("a=b"), std::nullopt},
        {"a leading byte-order mark stays", {"sessionId=\xef\xbb\xbfs"}, std::nullopt,
            QChar(0xFEFF) + QStringLiteral("s"), std::nullopt},
        {"first of duplicates", {"sessionId=first", "sessionId=second"}, std::nullopt, QStringLiteral("first"),
            std::nullopt},
        {"entries starting with = are skipped", {"=sessionId=x"}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto device = deviceWithTxt(c.txt);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->deviceId, c.deviceId);
        EXPECT_EQ(device->sessionId, c.sessionId);
        EXPECT_EQ(device->certificateSHA256, c.fp);
        if (c.sessionId) {
            ASSERT_TRUE(device->sessionId);
            // The length is compared too. With the byte-order mark the text has two UTF-16 units,
            // U+FEFF and "s"; dropping the mark would leave one.
            EXPECT_EQ(device->sessionId->size(), c.sessionId->size());
        }
    }
}

TEST(DiscoveryRules, ForegroundFlag)
{
    // Exactly "1", or "true" in any letter case, turns the flag on. Values are not trimmed, so
    // "true " with a blank is false, and so is a bare key: mentioning the flag does not set it.
    const std::pair<QList<QByteArray>, bool> cases[] = {
        {{"foreground=1"}, true},
        {{"foreground=true"}, true},
        {{"foreground=TRUE"}, true},
        {{"foreground=tRuE"}, true},
        {{}, false},
        {{"foreground=yes"}, false},
        {{"foreground=0"}, false},
        {{"foreground= true"}, false},
        {{"foreground=true "}, false},
        {{"foreground=1 "}, false},
        {{"foreground="}, false},
        {{"foreground"}, false},
        {{"foreground=\xff"}, false},
        {{"Foreground=1"}, false},
    };
    for (const auto& [txt, expected] : cases) {
        SCOPED_TRACE(txt.join(' ').toStdString());
        const auto device = deviceWithTxt(txt);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->foregroundOnly, expected);
    }
}

TEST(DiscoveryRules, TxtRecordDecoding)
{
    // Five of the nine entries survive: a, flag, b, c and nul. The empty entry, the one without a
    // key, the second "a" and the one whose key contains the byte 0xff are dropped. The length of
    // 7 keeps the NUL inside the entry; without it the entry would end at "x".
    const QHash<QString, QByteArray> decoded
        = decodeTxtRecord({"a=1", "", "=orphan", "flag", "a=2", "b=", "c==", QByteArray("nul=x\0y", 7), "k\xff=v"});
    EXPECT_EQ(decoded.size(), 5);
    EXPECT_EQ(decoded.value(QStringLiteral("a")), QByteArray("1"));
    // value() also returns an empty array for a missing key, so only contains() proves that the
    // bare key was kept.
    EXPECT_TRUE(decoded.contains(QStringLiteral("flag")));
    EXPECT_EQ(decoded.value(QStringLiteral("flag")), QByteArray());
    EXPECT_EQ(decoded.value(QStringLiteral("b")), QByteArray());
    EXPECT_EQ(decoded.value(QStringLiteral("c")), QByteArray("="));
    // Values stay bytes at this stage, which lets the NUL through; the conversion to text comes
    // later, when a device is built.
    EXPECT_EQ(decoded.value(QStringLiteral("nul")), QByteArray("x\0y", 3));
}

TEST(DiscoveryRules, ServiceKeyJoinsTypeNameAndDomain)
{
    // The parts are joined with "|" and not escaped, so a name may itself contain a bar, as here.
    // The key therefore serves for comparing and lookup; splitting it at the bars would not give
    // back the parts.
    EXPECT_EQ(serviceKey(kLegacy, QStringLiteral("Cam | 1"), QStringLiteral("local.")),
        QStringLiteral("_orvo._tcp.|Cam | 1|local."));
}
