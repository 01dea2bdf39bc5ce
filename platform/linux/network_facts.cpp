#include "platform/linux/network_facts.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include <algorithm>
#include <array>

#include "platform/linux/glib_owned.h"
#include "platform/linux/machine_files.h"
#include "platform/linux/thread.h"
#include "platform/linux/valid_utf8.h"

namespace quorrin {
namespace {

std::string printed(int family, const void* address) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  return inet_ntop(family, address, text.data(), text.size()) ? text.data() : "";
}

std::optional<IfEntry> entryFor(const ifaddrs& item) {
  if (!item.ifa_name || !item.ifa_addr) return std::nullopt;
  IfEntry entry{.name = validUtf8(item.ifa_name)};
  if (item.ifa_flags & IFF_UP) entry.flags |= IfEntry::kUp;
  if (item.ifa_flags & IFF_LOOPBACK) entry.flags |= IfEntry::kLoopback;

  switch (item.ifa_addr->sa_family) {
    case AF_INET:
      entry.family = IfEntry::Family::ipv4;
      entry.address = printed(AF_INET, &reinterpret_cast<const sockaddr_in*>(item.ifa_addr)->sin_addr);
      return entry;
    case AF_INET6: {
      const in6_addr* const address = &reinterpret_cast<const sockaddr_in6*>(item.ifa_addr)->sin6_addr;
      entry.family = IfEntry::Family::ipv6;
      entry.address = printed(AF_INET6, address);
      entry.isLinkLocal = IN6_IS_ADDR_LINKLOCAL(address);
      return entry;
    }
    case AF_PACKET: {
      const auto& link = *reinterpret_cast<const sockaddr_ll*>(item.ifa_addr);
      entry.family = IfEntry::Family::link;
      if (link.sll_halen <= sizeof(link.sll_addr)) {
        entry.mac.assign(link.sll_addr, link.sll_addr + link.sll_halen);
      }
      entry.isWireless = MachineFiles().isWireless(item.ifa_name);
      return entry;
    }
    default: return std::nullopt;
  }
}

/// The monitors that ask a service which knows whether the network is metered. The others (netlink, base)
/// always answer that it is not.
constexpr std::array<std::string_view, 2> kMonitorsThatKnowMetering{"networkmanager", "portal"};

struct NetworkMonitor {
  OwnedObject<GNetworkMonitor> object;
  bool knowsMetering = false;
};

/// GIO's default monitor belongs to the app: whoever asks for it first decides on which thread it reports.
/// This makes another of the same kind, which reports to the calling thread's own context.
NetworkMonitor newNetworkMonitor() {
  // Of the calls that make GIO register its extensions, this one creates nothing.
  const OwnedObject<GProxy> none(g_proxy_get_default_for_protocol(""));
  GIOExtensionPoint* const point = g_io_extension_point_lookup(G_NETWORK_MONITOR_EXTENSION_POINT_NAME);
  if (!point) return {};
  for (const GList* item = g_io_extension_point_get_extensions(point); item; item = item->next) {
    auto* const extension = static_cast<GIOExtension*>(item->data);
    if (auto* const monitor = g_initable_new(g_io_extension_get_type(extension), nullptr, nullptr, nullptr)) {
      const std::string_view name = g_io_extension_get_name(extension);
      return {OwnedObject<GNetworkMonitor>(G_NETWORK_MONITOR(monitor)),
              std::ranges::find(kMonitorsThatKnowMetering, name) != kMonitorsThatKnowMetering.end()};
    }
  }
  return {};
}

NetworkPath currentPath(const NetworkMonitor& monitor) {
  GNetworkMonitor* const object = monitor.object.get();
  NetworkPath path{.satisfied = g_network_monitor_get_network_available(object) != 0};
  if (monitor.knowsMetering) path.expensive = g_network_monitor_get_network_metered(object) != 0;
  MachineFiles().markDefaultRoutes(path);
  return path;
}

}  // namespace

std::optional<std::vector<IfEntry>> readInterfaces() {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) return std::nullopt;
  const Owned<ifaddrs, freeifaddrs> list(first);

  std::vector<IfEntry> entries;
  for (const ifaddrs* item = first; item; item = item->ifa_next) {
    if (auto entry = entryFor(*item)) entries.push_back(std::move(*entry));
  }
  return entries;
}

void startPathMonitor(std::function<void(const NetworkPath&)> onChange) {
  startThread("quorrin-netpath", [onChange = std::move(onChange)] {
    const Owned<GMainContext, g_main_context_unref> context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    const auto monitor = newNetworkMonitor();
    // Nothing but the monitor wakes this context, so any turn may bring other routes or costs.
    while (monitor.object) {
      runGuarded([&] { onChange(currentPath(monitor)); });
      g_main_context_iteration(context.get(), TRUE);
    }
    g_main_context_pop_thread_default(context.get());
  });
}

std::optional<std::vector<std::string>> scopedInterfaceNames() {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) return std::nullopt;
  const Owned<ifaddrs, freeifaddrs> list(first);

  // Running is the kernel's word for a link that is up at both ends: a cable plugged in, a Wi-Fi
  // network joined, a tunnel with its program attached.
  constexpr unsigned kCarriesTraffic = IFF_UP | IFF_RUNNING;
  std::vector<std::string> names;
  for (const ifaddrs* item = first; item; item = item->ifa_next) {
    if (item->ifa_name && (item->ifa_flags & (kCarriesTraffic | IFF_LOOPBACK)) == kCarriesTraffic) {
      names.push_back(validUtf8(item->ifa_name));
    }
  }
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quorrin
