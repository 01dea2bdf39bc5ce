#pragma once

#include <cstdint>
#include <optional>

#include "platform/facts.h"

namespace quorrin {

/// Two bits of the device record's environment flags: a VPN's interface has settings of its own, and a
/// proxy is turned on and names a host.
inline constexpr std::uint32_t kScopedVpnFlag = 1U << 26;
inline constexpr std::uint32_t kProxyHostFlag = 1U << 27;

std::uint32_t proxyFlags(const std::optional<ProxySettings>& settings);

}  // namespace quorrin
