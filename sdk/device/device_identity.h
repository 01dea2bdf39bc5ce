#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/keychain.h"
#include "platform/promise.h"
#include "platform/runtime.h"
#include "sdk/device/device_state.h"
#include "sdk/device/device_wire.h"
#include "sdk/device/keychain_device_key.h"
#include "sdk/support/json.h"

namespace quorrin {

/// The device's own signing key for each app key: announced with every ticket request, used to sign the
/// steps that follow, and replaced when the service asks.
///
/// Safe to use from any thread. Every call joins the identity's queue before it returns, so calls take
/// effect in the order made. Work that misses its `limit` gives nothing, but still runs to its end.
class QuorrinDeviceIdentity {
 public:
  struct Registration {
    /// The "device" of a ticket request.
    Json payload;
    /// The key that the payload announces. Bind the ticket to it.
    std::string tag;
  };

  QuorrinDeviceIdentity(Runtime& runtime, Keychain& keychain, Host& host);
  static QuorrinDeviceIdentity& shared();

  /// Gets the keychain work done before the first ticket needs it. One that is still queued for the same
  /// app key does for both.
  void prewarm(std::string appKey);

  /// Nothing for an empty app key, and while the keychain cannot be used.
  Promise<std::optional<Registration>> registration(std::string appKey, Duration limit);

  /// Remembers which key and nonce sign for a ticket, and acts on what its answer said about the device.
  /// Only the latest 16 tickets are remembered.
  void bindTicket(std::string ticketId, std::string tag, std::optional<std::string> nonce,
                  std::optional<QuorrinDeviceWire::TicketDevice> device, std::string appKey);

  /// Whether the ticket is bound with a nonce. The answer may wait behind the keychain.
  Promise<bool> hasBinding(std::string ticketId);

  /// Nothing unless the ticket is bound with a nonce and its key still exists.
  Promise<std::optional<DeviceSignature>> deviceSignature(std::string ticketId, Duration limit);

 private:
  using Key = QuorrinKeychainDeviceKey;

  /// The state of one app key, which runs ahead of the keychain when a write fails.
  struct Scope {
    std::string name;
    DeviceState state;
    bool isStored = true;
    /// Keys that are out of use, but that the stored state may still name.
    std::vector<std::string> retiredTags;
  };

  struct TicketBinding {
    std::string ticketId;
    std::string tag;
    std::optional<std::string> nonce;
  };

  // Registration: device_identity.cpp
  std::optional<Registration> buildRegistration(const std::string& appKey);
  std::map<std::string, std::string> localIds();
  std::optional<std::string> ensureInstallId();

  // State, keys and rotation: device_keys.cpp
  Scope* loadState(std::string_view appKey);
  bool storeState(Scope& scope);
  Key::Lookup keyForTag(const std::string& tag);
  std::optional<Key> createKey(const Scope& scope);
  std::optional<Key> ensureKey(Scope& scope);
  std::optional<Key> pendingKey(Scope& scope);
  void applyServerDevice(const QuorrinDeviceWire::TicketDevice& device, std::string_view appKey,
                         const std::string& usedTag);
  void promotePendingKey(Scope& scope);
  void startRotationIfDue(Scope& scope);

  // Tickets: ticket_bindings.cpp
  void storeBinding(const TicketBinding& binding);
  const TicketBinding* bindingWithNonce(const std::string& ticketId) const;
  std::optional<DeviceSignature> signatureFields(const std::string& ticketId);

  static constexpr std::string_view kService = "io.quorrin.sdk.device";

  Runtime& runtime_;
  Keychain& keychain_;
  Host& host_;
  Queue& queue_;

  std::mutex mutex_;
  /// The app keys of the prewarms that are queued and have not begun.
  std::set<std::string> queuedPrewarms_;

  // Touched only on `queue_`.
  std::map<std::string, Scope> states_;
  std::map<std::string, Key> keys_;
  std::deque<TicketBinding> tickets_;
  std::optional<std::string> installId_;
  std::optional<std::string> vendorId_;
};

}  // namespace quorrin
