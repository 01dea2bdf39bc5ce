#pragma once

#include <optional>
#include <string_view>

namespace quorrin {

/// "private_10", "private_172", "private_192", "cgnat", "loopback", "link_local" or "public". Nothing for
/// text that is not an IPv4 address, with or without a prefix length, and for one in 0.0.0.0/8.
std::optional<std::string_view> ipv4Class(std::string_view address);

/// The IPv4 class; "none" for an empty text and "other" for one that has no class.
std::string_view addressClass(std::string_view address);

/// The class of an IPv4 address, or "loopback", "link_local", "ula" or "public" for IPv6; else "other".
std::string_view addressScope(std::string_view address);

}  // namespace quorrin
