/*
 * Checks which addresses a camera scan would probe, from one address up to a whole set of network
 * links. Expected lists are built with a small range helper, so the comparisons cover the order
 * and the exact edges of each network. The first two tests look at a single address, without and
 * with a prefix length; the last adds the removal of the machine's own addresses.
 */
#include "live/ProbeHosts.h"

#include "support/Printing.h"

#include <gtest/gtest.h>

using namespace orvo;

namespace {

// "a.b.c.first" to "a.b.c.last".
QStringList range(const QString& network, int first, int last)
{
    // Stays empty when first is greater than last.
    QStringList hosts;
    for (int host = first; host <= last; ++host)
        hosts.append(network + QLatin1Char('.') + QString::number(host));
    return hosts;
}

} // namespace

TEST(ProbeHosts, PrivateNetworksAndTheirEdges)
{
    struct Case {
        const char* address;
        bool scanned;
    };
    // Probed networks are 10.x, 172.16 to 172.31 and 192.168.x, so 172.15 and 172.32 sit just
    // outside. Link-local, loopback and 100.64 addresses give no hosts either.
    const Case cases[] = {
        {"192.168.1.23", true},
        {"192.168.0.0", true},
        {"192.168.255.255", true},
        {"192.167.1.1", false},
        {"192.169.1.1", false},
        {"10.0.0.1", true},
        {"10.255.255.254", true},
        {"9.255.255.1", false},
        {"11.0.0.1", false},
        {"172.15.0.5", false},
        {"172.16.9.9", true},
        {"172.31.0.1", true},
        {"172.32.0.5", false},
        {"169.254.3.4", false},
        {"100.64.0.1", false},
        {"127.0.0.1", false},
        {"8.8.8.8", false},
        // Not four decimal pieces of 0 to 255.
        {"192.168.1", false},
        {"192.168.1.2.3", false},
        {"192.168.256.1", false},
        {"192.168.1.x", false},
        {"192.168.-1.1", false},
        {"192.168.+1.1", false},
        {" 192.168.1.1", false},
        {"192..168.1.7", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        const QStringList hosts = hostsIn24(address);
        if (!c.scanned) {
            EXPECT_TRUE(hosts.isEmpty()) << c.address;
            continue;
        }
        const QString network = address.section(QLatin1Char('.'), 0, 2);
        // All 254 hosts, ascending, the own address included.
        EXPECT_EQ(hosts, range(network, 1, 254)) << c.address;
    }
}

TEST(ProbeHosts, NetworksSmallerThan24AreProbedOnLinkOnly)
{
    struct Case {
        const char* address;
        int prefixLength;
        int first;
        int last; // first > last: no host
    };
    // With prefix 26 a block holds 64 addresses: .70 lies in 64 to 127, and dropping the first and
    // last leaves 65 to 126. Prefix 31 keeps both of its addresses and 32 just the one. Prefixes
    // shorter than 24 are held to the address's own 254 hosts, so a /8 does not grow into millions
    // of probes.
    const Case cases[] = {
        {"10.1.2.3", 8, 1, 254},
        {"192.168.1.70", 16, 1, 254},
        {"192.168.1.70", 24, 1, 254},
        {"192.168.1.70", 26, 65, 126},
        {"192.168.1.0", 25, 1, 126},
        {"192.168.1.200", 25, 129, 254},
        {"192.168.1.5", 30, 5, 6},
        {"192.168.1.5", 31, 4, 5},
        {"192.168.1.1", 31, 1, 1}, // .0 is never probed
        {"192.168.1.5", 32, 5, 5},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        const QString network = address.section(QLatin1Char('.'), 0, 2);
        EXPECT_EQ(hostsIn24(address, c.prefixLength), range(network, c.first, c.last))
            << c.address << "/" << c.prefixLength;
    }
}

TEST(ProbeHosts, ScanListLeavesOutOwnAddressesAndKeepsDuplicates)
{
    // One address: 253 probes, without the own address.
    QStringList one = range(QStringLiteral("192.168.1"), 1, 254);
    one.removeOne(QStringLiteral("192.168.1.23"));
    EXPECT_EQ(activeScanHosts({{QStringLiteral("192.168.1.23"), 24, "eth0"}}), one);

    // Two own addresses in one /24: the network twice, both left out.
    QStringList once = range(QStringLiteral("192.168.1"), 1, 254);
    once.removeOne(QStringLiteral("192.168.1.23"));
    once.removeOne(QStringLiteral("192.168.1.40"));
    // Each link contributes its 252 remaining hosts, 504 in all; the repeats are kept.
    EXPECT_EQ(
        activeScanHosts({{QStringLiteral("192.168.1.23"), 24}, {QStringLiteral("192.168.1.40"), 24}}), once + once);

    // Networks in the order of the links; a public address adds nothing, but
    // an own address is left out of every network it falls into.
    QStringList ten = range(QStringLiteral("10.0.0"), 1, 254);
    ten.removeOne(QStringLiteral("10.0.0.5"));
    QStringList small = range(QStringLiteral("172.20.1"), 65, 126);
    small.removeOne(QStringLiteral("172.20.1.70"));
    // The first link gives 253 hosts and the last 61, that is 65 to 126 without .70, in that
    // order.
    EXPECT_EQ(activeScanHosts({{QStringLiteral("10.0.0.5"), 24}, {QStringLiteral("8.8.8.8"), 24},
                  {QStringLiteral("172.20.1.70"), 26}}),
        ten + small);

    EXPECT_TRUE(activeScanHosts({}).isEmpty());
    // The only host of a /32 is the own address, so nothing remains.
    EXPECT_TRUE(activeScanHosts({{QStringLiteral("192.168.1.5"), 32}}).isEmpty());
}
