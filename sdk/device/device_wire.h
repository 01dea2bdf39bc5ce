#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "sdk/support/json.h"

namespace quorrin {

/// The proof that a step of a verification comes from the device that asked for its ticket.
struct DeviceSignature {
  /// The base64 of a DER signature over `QuorrinDeviceWire::deviceMessage`.
  std::string dsig;
  /// When it was made, in milliseconds since 1970.
  std::int64_t dts = 0;

  Json wireDictionary() const { return {{"dsig", dsig}, {"dts", dts}}; }
};

/// What the device identity says to the service and to the captcha page, and what it hears from them.
namespace QuorrinDeviceWire {

/// The "device" object of a ticket answer. A member of the wrong form counts as absent.
struct TicketDevice {
  /// The device id that the service assigned.
  std::optional<std::string> did;
  /// The nonce to sign, unless the ticket's "integ" object has one.
  std::optional<std::string> dn;
  /// The service asks for a new device key.
  bool reattest = false;

  /// Nothing unless `value` is an object.
  static std::optional<TicketDevice> parse(JsonView value);

  bool operator==(const TicketDevice&) const = default;
};

/// The page's request for a signature.
struct SignRequest {
  std::string id;
  /// The ticket that the page believes it is working on.
  std::optional<std::string> context;
};

/// Whether `text` is 16 to 64 hexadecimal digits.
bool isDeviceId(std::string_view text);

/// The nonce that a ticket's signatures cover: the "n" of its "integ" object, else `fallback`. Never empty.
std::optional<std::string> deviceNonce(JsonView integ, const std::optional<std::string>& fallback);

/// What a device key signs for a ticket.
std::string deviceMessage(std::string_view ticketId, std::string_view nonce, std::int64_t dts);
/// What a device key signs to name its successor.
std::string rotationMessage(ByteView successorSpki);

/// The DER SubjectPublicKeyInfo of an uncompressed P-256 point. Nothing for any other bytes.
std::optional<Bytes> spkiFromRawPoint(ByteView point);

/// The local ids that say something, each hashed with the app key so that no two apps share a value.
Json auxIds(std::string_view appKey, const std::map<std::string, std::string>& localIds);

/// Reads a whole bridge message. Only a well-formed "device_sign" gives a request, and so gets a reply.
std::optional<SignRequest> parseDeviceSign(JsonView message);
/// The script that hands the page its signature, or null. Empty when it cannot be written.
std::string signResultScript(std::string_view id, const std::optional<DeviceSignature>& signature);

}  // namespace QuorrinDeviceWire
}  // namespace quorrin
