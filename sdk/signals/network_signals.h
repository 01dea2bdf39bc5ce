#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/facts.h"
#include "sdk/support/json.h"

namespace quorrin {

using Interfaces = std::span<const IfEntry>;

/// Whether an interface of this name is the kind that a VPN adds.
bool isVpnName(std::string_view name);
/// These two count only interfaces that are up and have an address beyond their link.
bool hasVpnInterface(Interfaces interfaces);
std::size_t ipsecInterfaceCount(Interfaces interfaces);

/// The first IPv4 address that is not the loopback's. Empty when there is none.
std::string_view localIp(Interfaces interfaces);

/// [{"addr", "iface", "family", "scope"}]
Json localAddresses(Interfaces interfaces);
/// [{"iface", "mac", "local_admin", "placeholder"}]
Json macAddresses(Interfaces interfaces);
/// The short hash of each distinct MAC address. Null when there is none.
Json macHashes(Interfaces interfaces);
/// One object for each interface that has a MAC address, with its first address of each family.
Json nicsSummary(Interfaces interfaces);

/// The sorted names of the kinds of network that traffic crosses.
Json transports(const NetworkPath& path, Interfaces interfaces);

}  // namespace quorrin
