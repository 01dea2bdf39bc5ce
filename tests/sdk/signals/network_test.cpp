#include <gtest/gtest.h>

#include "sdk/signals/address_class.h"
#include "sdk/signals/network_signals.h"
#include "sdk/signals/proxy_flags.h"
#include "sdk/support/encoding.h"

namespace quorrin {
namespace {

constexpr std::uint32_t kLoopback = IfEntry::kUp | IfEntry::kLoopback;

IfEntry ip(std::string name, std::string address, std::uint32_t flags = IfEntry::kUp) {
  const auto family = address.find(':') == std::string::npos ? IfEntry::Family::ipv4 : IfEntry::Family::ipv6;
  return {std::move(name), flags, family, address.starts_with("fe80"), address};
}

IfEntry link(std::string name, std::initializer_list<unsigned char> mac, std::uint32_t flags = IfEntry::kUp) {
  return {.name = std::move(name),
          .flags = flags,
          .family = IfEntry::Family::link,
          .mac = {mac.begin(), mac.end()}};
}

std::string hashOf(const char* mac) { return sha256Hex(mac).substr(0, 16); }

TEST(Addresses, HaveTheScopeOfTheirBlock) {
  const std::map<std::string_view, std::vector<const char*>> cases = {
      {"private_10", {"10.0.0.1", "10.1.2.3/24"}},
      {"private_172", {"172.16.0.1", "172.31.255.255"}},
      {"private_192", {"192.168.1.1"}},
      {"cgnat", {"100.64.0.1", "100.127.0.1"}},
      {"loopback", {"127.0.0.1", "::1"}},
      {"link_local", {"169.254.1.1", "fe80::1", "FEBF::1"}},
      {"ula", {"fc00::1", "fd00::1"}},
      {"public", {"8.8.8.8", "100.63.0.1", "100.128.0.1", "172.15.0.1", "172.32.0.1", "2001:db8::1"}},
      {"other",
       {"0.1.2.3", "256.1.1.1", "1.2.3", "1.2..3", "1.2.3.4a", "1.2.3.+4", "1.2.3.0004", "10.1.2.3/128",
        "10.1.2.3/", "::ffff:1.2.3.4", "fec0::1", "02001::1"}},
  };
  for (const auto& [scope, addresses] : cases) {
    for (const char* address : addresses) EXPECT_EQ(addressScope(address), scope) << address;
  }
}

TEST(Interfaces, AreDescribedWithoutTheLoopbackAndWithoutRepeats) {
  std::vector<IfEntry> all{link("lo", {0, 0, 0, 0, 0, 0}, kLoopback),
                           ip("lo", "127.0.0.1", kLoopback),
                           link("en0", {0xa4, 0x83, 0xe7, 1, 2, 3}),
                           link("en0", {0xa4, 0x83, 0xe7, 1, 2, 3}),
                           link("bond0", {0xa4, 0x83, 0xe7, 1, 2, 3}),
                           link("enp3s0", {2, 0, 0, 0, 0, 0}),
                           link("sit0", {1, 2, 3, 4}),
                           ip("en0", "fe80::1"),
                           ip("en0", "192.168.1.7"),
                           ip("en0", "192.168.1.7"),
                           ip("en0", "2001:db8::7")};
  all[5].isWireless = false;
  const std::string hash = hashOf("a4:83:e7:01:02:03");

  EXPECT_EQ(localIp(all), "192.168.1.7");
  EXPECT_EQ(localAddresses(all), Json::parse(R"([
      {"addr":"fe80::1", "iface":"en0", "family":6, "scope":"link_local"},
      {"addr":"192.168.1.7", "iface":"en0", "family":4, "scope":"private_192"},
      {"addr":"2001:db8::7", "iface":"en0", "family":6, "scope":"public"}])"));
  EXPECT_EQ(macAddresses(all), Json::parse(R"([
      {"iface":"en0", "mac":"a4:83:e7:01:02:03", "local_admin":false, "placeholder":false},
      {"iface":"bond0", "mac":"a4:83:e7:01:02:03", "local_admin":false, "placeholder":false},
      {"iface":"enp3s0", "mac":"02:00:00:00:00:00", "local_admin":true, "placeholder":true}])"));
  EXPECT_EQ(macHashes(all), Json::array({hash, hashOf("02:00:00:00:00:00")}));

  const Json nics = nicsSummary(all);
  ASSERT_EQ(nics.size(), 3U);
  EXPECT_EQ(nics[0],
            Json::parse(R"({"name":"en0", "mac":"a4:83:e7:01:02:03", "oui":"a4:83:e7", "wireless":true,
      "ip_class":"private_192", "ipv4":"192.168.1.7", "has_ipv6":true, "ipv6":["2001:db8::7"], "mac_hash":")" +
                        hash + "\"}"));
  EXPECT_EQ(nics[1], Json::parse(R"({"name":"bond0", "mac":"a4:83:e7:01:02:03", "oui":"a4:83:e7",
      "wireless":false, "ip_class":"none", "has_ipv6":false, "ipv6":[], "mac_hash":")" +
                                 hash + "\"}"));
  EXPECT_EQ(nics[2]["wireless"], false);
}

TEST(Interfaces, NoListIsLongerThanSixteen) {
  std::vector<IfEntry> many;
  for (unsigned char n = 1; n <= 40; ++n) {
    many.push_back(link("veth" + std::to_string(n), {2, 0, 0, 0, 0, n}));
    many.push_back(ip("veth" + std::to_string(n), "10.0.0." + std::to_string(n)));
  }
  for (const auto list : {localAddresses, macAddresses, macHashes, nicsSummary})
    EXPECT_EQ(list(many).size(), 16U);
}

TEST(Interfaces, ATunnelCountsOnlyWhenItIsUpWithAnAddressBeyondItsLink) {
  const NetworkPath path{.satisfied = true, .wifi = true, .cellular = true};
  std::vector<IfEntry> all{ip("utun0", "fe80::1"), ip("tun0", "10.8.0.2", 0),
                           link("tap0", {2, 0, 0, 0, 0, 1}), ip("ipsec0", "fe80::2"), ip("en0", "10.0.0.2")};
  EXPECT_EQ(transports(path, all), Json::array({"cellular", "wifi"}));
  EXPECT_EQ(ipsecInterfaceCount(all), 0U);

  all.insert(all.end(), {ip("UTUN3", "fd00::1"), ip("ipsec1", "10.1.0.1"), ip("ipsec1", "fd00::2"),
                         ip("IPsec1", "10.1.0.2")});
  EXPECT_EQ(transports(path, all), Json::array({"cellular", "vpn", "wifi"}));
  EXPECT_EQ(transports({.satisfied = false, .wifi = true}, all), Json::array());
  EXPECT_EQ(ipsecInterfaceCount(all), 2U);
}

TEST(ProxyFlags, NeedAnEnabledProxyWithAHostOrAScopedTunnel) {
  const std::pair<ProxySettings, std::uint32_t> cases[] = {
      {{.http = {true, " \t"}, .socks = {false, "proxy"}, .scopedInterfaces = {"en0", "ipsec0"}}, 0},
      {{.http = {true, "proxy"}}, 0x08000000},
      {{.socks = {true, "proxy"}}, 0x08000000},
      {{.scopedInterfaces = {"en0", "UTUN3"}}, 0x04000000},
      {{.autoConfiguration = {true, "http://wpad/"}, .scopedInterfaces = {"ppp0"}}, 0x0c000000},
  };
  for (const auto& [settings, flags] : cases) EXPECT_EQ(proxyFlags(settings), flags);
}

}  // namespace
}  // namespace quorrin
