/*
 * Checks which interface entries count as local links and pins down the address arithmetic that
 * goes with them. The first test feeds a made-up interface listing to the filter and compares the
 * whole result, so a dropped link, an extra one or a changed order fails it. The second checks
 * parsing, masks and network comparison against fixed values.
 */
#include "live/IPv4Address.h"
#include "live/LocalIPv4Links.h"

#include <gtest/gtest.h>

#include <net/if.h>

namespace orvo {
namespace {

// Dereferences the parse result, so address has to be valid dotted IPv4.
InterfaceAddress ipv4Entry(const char* name, unsigned flags, const char* address, int prefix)
{
    return InterfaceAddress{name, flags, true, *ipv4::parse(address), ipv4::mask(prefix)};
}

TEST(LocalIPv4Links, KeepsUpLocalIPv4InterfacesInSystemOrder)
{
    constexpr unsigned up = IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING;
    // The tunnels from utun3 on carry the same flags as a wired link, so they have to be
    // recognised by name. For corpvpn the flags differ, with point-to-point in place of broadcast
    // and multicast. eth0 lacks IFF_UP.
    const QList<InterfaceAddress> entries{
        ipv4Entry("lo", IFF_UP | IFF_LOOPBACK, "127.0.0.1", 8),
        ipv4Entry("wlan0", up, "192.168.1.23", 24),
        InterfaceAddress{"wlan0", up, false, 0, 0}, // its IPv6 or link-layer entry
        ipv4Entry("eth0", up & ~unsigned(IFF_UP), "10.1.2.3", 16),
        ipv4Entry("enp3s0", up, "172.16.9.9", 20),
        ipv4Entry("enp3s0", up, "172.16.9.10", 32),
        ipv4Entry("ppp0", up, "10.64.0.2", 24),
        ipv4Entry("corpvpn", IFF_UP | IFF_POINTOPOINT | IFF_RUNNING, "10.8.0.2", 24),
        ipv4Entry("utun3", up, "10.9.0.2", 24),
        ipv4Entry("pdp_ip0", up, "10.10.0.2", 24),
        ipv4Entry("ipsec0", up, "10.11.0.2", 24),
        ipv4Entry("tun0", up, "10.12.0.2", 24),
        ipv4Entry("tap1", up, "10.13.0.2", 24),
        ipv4Entry("wg0", up, "10.14.0.2", 24),
        ipv4Entry("tailscale0", up, "100.100.1.2", 32),
        ipv4Entry("zt5u4abcd", up, "10.15.0.2", 24),
        ipv4Entry("vti0", up, "10.16.0.2", 24),
        ipv4Entry("gre1", up, "10.17.0.2", 24),
        ipv4Entry("sit0", up, "10.18.0.2", 24),
        ipv4Entry("ipip0", up, "10.19.0.2", 24),
        ipv4Entry("wwan0", up, "10.20.0.2", 24),
        ipv4Entry("rmnet_data0", up, "10.21.0.2", 24),
        ipv4Entry("gif0", up, "10.22.0.2", 24),
        ipv4Entry("stf0", up, "10.23.0.2", 24),
        // Prefixes are case-sensitive and only match at the start.
        ipv4Entry("UTUN0", up, "10.24.0.2", 24),
        ipv4Entry("br-wg", up, "10.25.0.2", 24),
    };
    // enp3s0 appears twice because links are kept per address, not per interface.
    const QList<IPv4Link> expected{
        {"192.168.1.23", 24, "wlan0"},
        {"172.16.9.9", 20, "enp3s0"},
        {"172.16.9.10", 32, "enp3s0"},
        {"10.24.0.2", 24, "UTUN0"},
        {"10.25.0.2", 24, "br-wg"},
    };
    EXPECT_EQ(localIPv4Links(entries), expected);
    EXPECT_TRUE(localIPv4Links({}).isEmpty());
}

TEST(LocalIPv4Links, AddressArithmetic)
{
    // C0 is 192, A8 is 168, 01 is 1 and 17 is 23, with the first octet highest.
    EXPECT_EQ(ipv4::parse("192.168.1.23"), 0xC0A80117u);
    for (const char* bad :
        {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", " 1.2.3.4", "1.2.3.4 ", "+1.2.3.4", "a.b.c.d", "1.2.3.0004"})
        EXPECT_FALSE(ipv4::parse(bad)) << bad;
    EXPECT_EQ(ipv4::dotted(0xC0A80117u), "192.168.1.23");
    EXPECT_EQ(ipv4::mask(0), 0u);
    EXPECT_EQ(ipv4::mask(24), 0xFFFFFF00u);
    EXPECT_EQ(ipv4::mask(32), 0xFFFFFFFFu);
    EXPECT_EQ(ipv4::prefixLength(0xFFFFF000u), 20);
    EXPECT_TRUE(ipv4::sameNetwork(*ipv4::parse("10.1.2.3"), *ipv4::parse("10.1.2.250"), 24));
    // 24 bits cover the third octet, where 2 and 3 differ; with 16 bits the same pair matches.
    EXPECT_FALSE(ipv4::sameNetwork(*ipv4::parse("10.1.2.3"), *ipv4::parse("10.1.3.3"), 24));
    EXPECT_TRUE(ipv4::sameNetwork(*ipv4::parse("10.1.2.3"), *ipv4::parse("10.1.3.3"), 16));
    EXPECT_TRUE(ipv4::isLoopback(*ipv4::parse("127.9.8.7")));
    EXPECT_FALSE(ipv4::isLoopback(*ipv4::parse("128.0.0.1")));
}

} // namespace
} // namespace orvo
