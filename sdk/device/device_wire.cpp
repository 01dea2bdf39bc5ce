#include "sdk/device/device_wire.h"

#include <fmt/core.h>

#include <cmath>

#include "sdk/support/encoding.h"
#include "sdk/support/text.h"

namespace quorrin::QuorrinDeviceWire {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kMinDeviceIdLength = 16;
constexpr std::size_t kMaxDeviceIdLength = 64;
constexpr std::size_t kMaxNonceLength = 128;
constexpr std::size_t kMaxRequestIdLength = 64;

constexpr std::size_t kPointSize = 65;
constexpr char kUncompressedPoint = 0x04;
/// id-ecPublicKey on prime256v1 (RFC 5480), up to the point itself.
constexpr ByteView kSpkiPrefix =
    "\x30\x59\x30\x13\x06\x07\x2A\x86\x48\xCE\x3D\x02\x01"
    "\x06\x08\x2A\x86\x48\xCE\x3D\x03\x01\x07\x03\x42\x00"sv;

bool hasNonHexCharacter(std::string_view text) { return !consistsOf(text, "0123456789ABCDEFabcdef"); }

bool hasBadIdCharacter(std::string_view text) {
  return !consistsOf(text, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-.:_");
}

/// However large: a whole number that no 64-bit integer holds still asks.
bool isNonZeroWholeNumber(std::optional<double> number) {
  return number && *number != 0 && std::trunc(*number) == *number;
}

/// Systems hand out the all-zero UUID in place of an id that they withhold.
bool isPlaceholder(std::string_view id) {
  const std::string trimmed = trimWhitespace(id);
  return trimmed.empty() || (consistsOf(trimmed, "0-") && contains(trimmed, "0"));
}

}  // namespace

std::optional<TicketDevice> TicketDevice::parse(JsonView value) {
  if (!value.object()) return std::nullopt;

  TicketDevice device;
  if (auto did = value.text("did"); did && isDeviceId(*did)) device.did = std::move(did);
  if (auto dn = value.nonEmptyText("dn"); dn && characterCount(*dn) <= kMaxNonceLength) {
    device.dn = std::move(dn);
  }
  device.reattest = value.boolean("reattest").value_or(isNonZeroWholeNumber(value.number("reattest")));
  return device;
}

bool isDeviceId(std::string_view text) {
  return text.size() >= kMinDeviceIdLength && text.size() <= kMaxDeviceIdLength && !hasNonHexCharacter(text);
}

std::optional<std::string> deviceNonce(JsonView integ, const std::optional<std::string>& fallback) {
  if (auto nonce = integ.nonEmptyText("n")) return nonce;
  return fallback && !fallback->empty() ? fallback : std::nullopt;
}

std::string deviceMessage(std::string_view ticketId, std::string_view nonce, std::int64_t dts) {
  return fmt::format("quorrin-device-v1|{}|{}|{}", ticketId, nonce, dts);
}

std::string rotationMessage(ByteView successorSpki) {
  return "quorrin-device-rotate-v1|" + encodeBase64(successorSpki);
}

std::optional<Bytes> spkiFromRawPoint(ByteView point) {
  if (point.size() != kPointSize || point.front() != kUncompressedPoint) return std::nullopt;
  return Bytes(kSpkiPrefix).append(point);
}

Json auxIds(std::string_view appKey, const std::map<std::string, std::string>& localIds) {
  Json hashed = Json::object();
  for (const auto& [name, id] : localIds) {
    if (!isPlaceholder(id)) hashed[name] = sha256Hex(fmt::format("{}:{}", appKey, id));
  }
  return hashed;
}

std::optional<SignRequest> parseDeviceSign(JsonView message) {
  if (message.text("type") != "device_sign") return std::nullopt;
  auto id = message.nonEmptyText("id");
  if (!id || id->size() > kMaxRequestIdLength || hasBadIdCharacter(*id)) return std::nullopt;
  return SignRequest{std::move(*id), message["data"].nonEmptyText("context")};
}

std::string signResultScript(std::string_view id, const std::optional<DeviceSignature>& signature) {
  const auto arguments = writeJson(Json::array({id, signature ? signature->wireDictionary() : Json()}));
  if (!arguments) return {};
  return "(function(a){var f=window.__quorrinDeviceSignResult;"
         "if(typeof f==='function'){try{f(a[0],a[1]);}catch(e){}}})(" +
         *arguments + ");";
}

}  // namespace quorrin::QuorrinDeviceWire
