// Which key signs for which ticket.

#include <algorithm>
#include <utility>

#include "sdk/device/device_identity.h"
#include "sdk/support/deadline.h"

namespace quorrin {
namespace {

constexpr std::size_t kMaxBindings = 16;

std::int64_t nearestMillis(WallTime time) { return epochMillis(time + 500us); }

}  // namespace

void QuorrinDeviceIdentity::bindTicket(std::string ticketId, std::string tag,
                                       std::optional<std::string> nonce,
                                       std::optional<QuorrinDeviceWire::TicketDevice> device,
                                       std::string appKey) {
  TicketBinding binding{std::move(ticketId), std::move(tag), std::move(nonce)};
  queue_.post([this, binding = std::move(binding), device = std::move(device), appKey = std::move(appKey)] {
    storeBinding(binding);
    if (device) applyServerDevice(*device, appKey, binding.tag);
  });
}

Promise<bool> QuorrinDeviceIdentity::hasBinding(std::string ticketId) {
  return runOn(queue_,
               [this, ticketId = std::move(ticketId)] { return bindingWithNonce(ticketId) != nullptr; });
}

Promise<std::optional<DeviceSignature>> QuorrinDeviceIdentity::deviceSignature(std::string ticketId,
                                                                               Duration limit) {
  if (ticketId.empty()) return resolved<std::optional<DeviceSignature>>();
  return withDeadline(runtime_, limit, runOn(queue_, [this, ticketId = std::move(ticketId)] {
                        return signatureFields(ticketId);
                      }));
}

void QuorrinDeviceIdentity::storeBinding(const TicketBinding& binding) {
  const auto earlier = std::ranges::find(tickets_, binding.ticketId, &TicketBinding::ticketId);
  if (earlier != tickets_.end()) {
    *earlier = binding;
  } else {
    tickets_.push_back(binding);
  }
  if (tickets_.size() > kMaxBindings) tickets_.pop_front();
}

const QuorrinDeviceIdentity::TicketBinding* QuorrinDeviceIdentity::bindingWithNonce(
    const std::string& ticketId) const {
  const auto binding = std::ranges::find(tickets_, ticketId, &TicketBinding::ticketId);
  return binding != tickets_.end() && binding->nonce ? &*binding : nullptr;
}

/// Signs with the key that the ticket was requested with, which need not be the current one.
std::optional<DeviceSignature> QuorrinDeviceIdentity::signatureFields(const std::string& ticketId) {
  const TicketBinding* const binding = bindingWithNonce(ticketId);
  const auto key = binding ? keyForTag(binding->tag).value : std::nullopt;
  if (!key) return std::nullopt;

  const std::int64_t dts = nearestMillis(runtime_.wallTime());
  auto dsig = key->sign(QuorrinDeviceWire::deviceMessage(ticketId, *binding->nonce, dts));
  return dsig ? std::optional(DeviceSignature{std::move(*dsig), dts}) : std::nullopt;
}

}  // namespace quorrin
