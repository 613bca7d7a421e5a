/*
 * Tests, without any network, how a resolved phone becomes something to connect to. Tables check
 * which address of a list preferredConnectTarget picks and what connectToEntry makes of a host, a
 * port and that target; the last test checks how ResolvedAddressBook keeps targets between
 * discovery and the requests.
 */
#include "transfer/ConnectTarget.h"
#include "transfer/ResolvedAddressBook.h"

#include <gtest/gtest.h>

using namespace orvo;

namespace {

DnsSdAddress at(const char* address, int interfaceIndex = 2)
{
    return DnsSdAddress{QString::fromLatin1(address), interfaceIndex};
}

// Puts address and scope into one text, so that a right address with a wrong scope still fails. A
// scope of 0 is left out: index 7 shows as "[fe80::9] scope 7", a global address as the bracketed
// address alone.
std::string shown(const std::optional<ConnectTarget>& target)
{
    if (!target)
        return "none";
    return target->address.toStdString() + (target->scopeId ? " scope " + std::to_string(target->scopeId) : "");
}

} // namespace

TEST(ConnectTarget, PrefersIPv4ThenAnIPv6AddressALinkLocalOneOnlyWithItsInterface)
{
    struct Case {
        const char* what;
        QList<DnsSdAddress> addresses;
        std::string expected;
    };
    // The order of the list counts within a family but not between them: an IPv4 address wins even
    // when it comes second. An unusable address is passed over without ending the search, so
    // fe80::1 with interface 0 gives way to fd00::5 behind it.
    const Case cases[] = {
        {"nothing resolved", {}, "none"},
        {"IPv4 alone", {at("192.168.1.20")}, "192.168.1.20"},
        {"IPv4 after IPv6", {at("fe80::1c2:3ff:fe04:506", 3), at("192.168.1.20")}, "192.168.1.20"},
        {"the first of two IPv4", {at("10.0.0.7"), at("10.0.0.8")}, "10.0.0.7"},
        {"IPv4 link-local needs no scope", {at("169.254.10.20", 4)}, "169.254.10.20"},
        {"IPv6 link-local with its interface", {at("fe80::1c2:3ff:fe04:506", 3)}, "[fe80::1c2:3ff:fe04:506] scope 3"},
        {"IPv6 link-local without an interface", {at("fe80::1", 0)}, "none"},
        {"then a later IPv6 address", {at("fe80::1", 0), at("fd00::5", 0)}, "[fd00::5]"},
        {"IPv6 global address has no scope", {at("2001:db8::42", 5)}, "[2001:db8::42]"},
        {"unspecified, multicast, broadcast",
            {at("0.0.0.0"), at("224.0.0.251"), at("255.255.255.255"), at("::"), at("ff02::fb")}, "none"},
        {"unusable IPv4 before usable IPv6", {at("0.0.0.0"), at("fe80::9", 7)}, "[fe80::9] scope 7"},
        {"text that is no address", {at("phone.local"), at(""), at("10.0.0.300")}, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(preferredConnectTarget(c.addresses)), c.expected) << c.what;
}

TEST(ConnectTarget, ConnectToEntryKeepsTheHostAndPortAndOnlyRedirectsNames)
{
    const ConnectTarget v4{"10.0.0.7", 0};
    const ConnectTarget v6{"[fe80::1]", 3};
    struct Case {
        QString host;
        int port;
        ConnectTarget target;
        std::optional<QByteArray> expected;
    };
    // An entry reads host:port:address:port with the same port twice, and the scope is not part of
    // it: v6 has scope 3, yet its entry ends in [fe80::1]:443. Ports from 1 to 65535 pass, while
    // 0, 65536, an empty host and an empty target give no entry.
    const Case cases[] = {
        {QStringLiteral("phone.local"), 8443, v4, QByteArray("phone.local:8443:10.0.0.7:8443")},
        {QStringLiteral("phone.local"), 443, v6, QByteArray("phone.local:443:[fe80::1]:443")},
        {QStringLiteral("xn--bhne-0ra.local"), 1, v4, QByteArray("xn--bhne-0ra.local:1:10.0.0.7:1")},
        {QStringLiteral("phone.local"), 65535, v4, QByteArray("phone.local:65535:10.0.0.7:65535")},
        {QString(), 8443, v4, std::nullopt},
        {QStringLiteral("phone.local"), 0, v4, std::nullopt},
        {QStringLiteral("phone.local"), 65536, v4, std::nullopt},
        {QStringLiteral("phone.local"), 8443, ConnectTarget{}, std::nullopt},
        // An address literal is reached as it stands.
        {QStringLiteral("127.0.0.1"), 8443, v4, std::nullopt},
        {QStringLiteral("[::1]"), 8443, v4, std::nullopt},
        {QStringLiteral("::1"), 8443, v4, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectToEntry(c.host, c.port, c.target), c.expected) << c.host.toStdString() << ":" << c.port;
}

TEST(ResolvedAddressBook, KeepsTheLatestTargetPerHostAndPortWhateverTheCaseOfTheName)
{
    ResolvedAddressBook book;
    EXPECT_FALSE(book.find(QStringLiteral("phone.local"), 8443));

    // Recorded with a capital and looked up without one; the port has to match exactly, so 8444
    // finds nothing.
    book.record(QStringLiteral("Phone.local"), 8443, ConnectTarget{"10.0.0.7", 0});
    EXPECT_EQ(book.find(QStringLiteral("phone.local"), 8443), (ConnectTarget{"10.0.0.7", 0}));
    EXPECT_FALSE(book.find(QStringLiteral("phone.local"), 8444));
    EXPECT_FALSE(book.find(QStringLiteral("other.local"), 8443));

    book.record(QStringLiteral("phone.local"), 8443, ConnectTarget{"[fe80::1]", 3});
    EXPECT_EQ(book.find(QStringLiteral("PHONE.LOCAL"), 8443), (ConnectTarget{"[fe80::1]", 3}));

    // Recording no target removes the entry, so an outdated address is not handed out again.
    book.record(QStringLiteral("phone.local"), 8443, std::nullopt);
    EXPECT_FALSE(book.find(QStringLiteral("phone.local"), 8443));
}
