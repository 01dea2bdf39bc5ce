#include "sdk/signals/address_class.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "sdk/support/text.h"

namespace quorrin {
namespace {

/// The addresses whose first 16 bits, masked, equal `prefix`.
struct Block {
  unsigned prefix;
  unsigned mask;
  std::string_view name;
};

constexpr std::array<Block, 6> kIpv4Blocks{{
    {10 << 8, 0xff00, "private_10"},
    {100 << 8 | 64, 0xffc0, "cgnat"},
    {127 << 8, 0xff00, "loopback"},
    {169 << 8 | 254, 0xffff, "link_local"},
    {172 << 8 | 16, 0xfff0, "private_172"},
    {192 << 8 | 168, 0xffff, "private_192"},
}};

constexpr std::array<Block, 3> kIpv6Blocks{{
    {0xfe80, 0xffc0, "link_local"},
    {0xfc00, 0xfe00, "ula"},
    {0x2000, 0xe000, "public"},
}};

std::string_view blockName(std::span<const Block> blocks, unsigned bits, std::string_view otherwise) {
  const auto found = std::ranges::find_if(
      blocks, [bits](const Block& block) { return (bits & block.mask) == block.prefix; });
  return found == blocks.end() ? otherwise : found->name;
}

std::optional<unsigned> parseDigits(std::string_view text, std::size_t maxDigits, int base = 10) {
  unsigned value = 0;
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, base);
  if (result.ec != std::errc() || result.ptr != end || text.size() > maxDigits) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string_view> ipv4Class(std::string_view address) {
  const std::size_t slash = address.find('/');
  if (slash != std::string_view::npos && !parseDigits(address.substr(slash + 1), 2)) return std::nullopt;

  const auto parts = split(address.substr(0, slash), '.', EmptyPieces::keep);
  if (parts.size() != 4) return std::nullopt;
  unsigned bits = 0;
  for (const auto& part : parts) {
    const auto octet = parseDigits(part, 3);
    if (!octet || *octet > 255) return std::nullopt;
    bits = bits << 8 | *octet;
  }
  if (bits >> 24 == 0) return std::nullopt;
  return blockName(kIpv4Blocks, bits >> 16, "public");
}

std::string_view addressClass(std::string_view address) {
  return address.empty() ? "none" : ipv4Class(address).value_or("other");
}

std::string_view addressScope(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return ipv4Class(address).value_or("other");
  if (address == "::1") return "loopback";
  const auto firstGroup = parseDigits(address.substr(0, colon), 4, 16);
  return firstGroup ? blockName(kIpv6Blocks, *firstGroup, "other") : "other";
}

}  // namespace quorrin
