#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/api/signed_bundle.h"
#include "sdk/device/device_wire.h"
#include "sdk/device/native_challenge.h"
#include "sdk/support/json.h"

// What the service answers. A member of the wrong type counts as absent.

namespace quorrin {

/// For how many seconds a pass token holds when its issuer does not say.
constexpr std::int64_t kDefaultTokenTtl = 300;

struct PowChallenge {
  /// Nothing unless `json` is an object.
  static std::optional<PowChallenge> fromJson(JsonView json);

  std::string prefix;
  std::int64_t bits = 0;
  std::string algorithm = "sha256";
};

struct TicketResponse {
  /// Throws `invalidResponse` when the answer has no "data" object.
  static TicketResponse fromAnswer(JsonView answer);

  /// Whether it has an id, and a key to seal the requests that name it.
  bool canSeal() const;
  /// Whether an integrity report is due beside the dialog.
  bool needsIntegrity() const;

  std::string ticketId;
  /// Seconds.
  std::int64_t ttl = 300;
  bool needInteraction = false;
  std::optional<std::string> verificationType;
  std::optional<PowChallenge> powChallenge;
  std::optional<std::string> webviewUrl;
  std::optional<std::int64_t> webviewWidth;
  std::optional<std::int64_t> webviewHeight;
  std::optional<std::string> ephemeralKey;
  std::optional<QuorrinSignedBundle> bundle;
  /// What the integrity report should cover. An object.
  std::optional<Json> integ;
  std::optional<QuorrinDeviceWire::TicketDevice> device;
  std::optional<QuorrinNativeChallenge::Issued> nchal;
  /// The page's first challenge, as JSON text, and its size. Only with `needInteraction`.
  std::optional<std::string> initInline;
  std::optional<std::int64_t> initInlineWidth;
  std::optional<std::int64_t> initInlineHeight;
};

struct NativeVerifyResponse {
  /// Throws `invalidResponse` when the answer has no "data" object.
  static NativeVerifyResponse fromAnswer(JsonView answer);

  std::string status;
  std::optional<std::string> token;
  std::optional<std::string> challengeId;
  /// Seconds.
  std::optional<std::int64_t> ttl;
  std::optional<std::string> verificationType;
  std::optional<PowChallenge> powChallenge;
  std::optional<std::string> message;
  /// Unlike a ticket's, these are never zero or less.
  std::optional<std::int64_t> webviewWidth;
  std::optional<std::int64_t> webviewHeight;
};

}  // namespace quorrin
