#include "sdk/signals/network_signals.h"

#include <algorithm>
#include <array>
#include <set>

#include "sdk/signals/address_class.h"
#include "sdk/signals/values.h"
#include "sdk/support/encoding.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

using Family = IfEntry::Family;

/// No list of the "net" section is longer.
constexpr std::size_t kMaxNetworkItems = 16;
constexpr std::array kVpnPrefixes{"utun", "ppp", "tun", "tap"};
constexpr std::size_t kMacSize = 6;
constexpr std::size_t kOuiTextSize = 8;
constexpr char kLocallyAdministeredBit = 0x02;
/// What a system hands out when it hides the real address.
constexpr std::string_view kPlaceholderMac = "02:00:00:00:00:00";

bool isLoopback(const IfEntry& entry) { return (entry.flags & IfEntry::kLoopback) != 0; }

bool carriesTraffic(const IfEntry& entry) {
  return (entry.flags & IfEntry::kUp) != 0 && entry.family != Family::link && !entry.isLinkLocal;
}

bool hasUsableMac(const IfEntry& entry) {
  return entry.mac.size() == kMacSize && entry.mac.find_first_not_of('\0') != Bytes::npos;
}

std::string macString(const IfEntry& entry) { return hexByteStrings(entry.mac, ":"); }

void addDistinct(Json& list, Json item) {
  if (list.size() < kMaxNetworkItems && std::find(list.begin(), list.end(), item) == list.end()) {
    list.push_back(std::move(item));
  }
}

std::string_view firstAddress(Interfaces interfaces, std::string_view name, Family family) {
  const auto found = std::ranges::find_if(interfaces, [&](const IfEntry& entry) {
    return entry.name == name && entry.family == family && !entry.isLinkLocal && !entry.address.empty();
  });
  return found == interfaces.end() ? std::string_view() : found->address;
}

Json describeNic(const IfEntry& link, Interfaces interfaces) {
  const std::string mac = macString(link);
  const std::string_view ipv4 = firstAddress(interfaces, link.name, Family::ipv4);
  const std::string_view ipv6 = firstAddress(interfaces, link.name, Family::ipv6);
  Json nic{{"name", link.name},
           {"mac", mac},
           {"oui", mac.substr(0, kOuiTextSize)},
           {"mac_hash", orNull(shortHash(mac))},
           // On a phone, Wi-Fi is "en0".
           {"wireless", link.isWireless.value_or(link.name.starts_with("en"))},
           {"ip_class", ipv4Class(ipv4).value_or("none")},
           {"has_ipv6", !ipv6.empty()},
           {"ipv6", ipv6.empty() ? Json::array() : Json::array({ipv6})}};
  if (!ipv4.empty()) nic["ipv4"] = ipv4;
  return nic;
}

}  // namespace

bool isVpnName(std::string_view name) {
  const std::string lowered = lowercased(name);
  return std::ranges::any_of(kVpnPrefixes, [&](const char* prefix) { return lowered.starts_with(prefix); });
}

bool hasVpnInterface(Interfaces interfaces) {
  return std::ranges::any_of(
      interfaces, [](const IfEntry& entry) { return carriesTraffic(entry) && isVpnName(entry.name); });
}

std::size_t ipsecInterfaceCount(Interfaces interfaces) {
  std::set<std::string_view> names;
  for (const IfEntry& entry : interfaces) {
    if (carriesTraffic(entry) && lowercased(entry.name).starts_with("ipsec")) names.insert(entry.name);
  }
  return names.size();
}

std::string_view localIp(Interfaces interfaces) {
  const auto found = std::ranges::find_if(interfaces, [](const IfEntry& entry) {
    return entry.family == Family::ipv4 && !isLoopback(entry) && !entry.address.empty();
  });
  return found == interfaces.end() ? std::string_view() : found->address;
}

Json localAddresses(Interfaces interfaces) {
  Json list = Json::array();
  for (const IfEntry& entry : interfaces) {
    if (isLoopback(entry) || entry.name.empty() || entry.address.empty()) continue;
    addDistinct(list, {{"addr", entry.address},
                       {"iface", entry.name},
                       {"family", entry.family == Family::ipv4 ? 4 : 6},
                       {"scope", addressScope(entry.address)}});
  }
  return list;
}

Json macAddresses(Interfaces interfaces) {
  Json list = Json::array();
  for (const IfEntry& entry : interfaces) {
    if (isLoopback(entry) || !hasUsableMac(entry)) continue;
    const std::string mac = macString(entry);
    addDistinct(list, {{"iface", entry.name},
                       {"mac", mac},
                       {"local_admin", (entry.mac.front() & kLocallyAdministeredBit) != 0},
                       {"placeholder", mac == kPlaceholderMac}});
  }
  return list;
}

Json macHashes(Interfaces interfaces) {
  Json list;
  for (const IfEntry& entry : interfaces) {
    if (hasUsableMac(entry)) addDistinct(list, orNull(shortHash(macString(entry))));
  }
  return list;
}

Json nicsSummary(Interfaces interfaces) {
  Json list = Json::array();
  std::set<std::string_view> names;
  for (const IfEntry& entry : interfaces) {
    if (isLoopback(entry) || !hasUsableMac(entry) || !names.insert(entry.name).second) continue;
    addDistinct(list, describeNic(entry, interfaces));
  }
  return list;
}

Json transports(const NetworkPath& path, Interfaces interfaces) {
  Json names = Json::array();
  if (!path.satisfied) return names;
  if (path.cellular) names.push_back("cellular");
  if (path.ethernet) names.push_back("ethernet");
  if (path.other) names.push_back("other");
  if (hasVpnInterface(interfaces)) names.push_back("vpn");
  if (path.wifi) names.push_back("wifi");
  return names;
}

}  // namespace quorrin
