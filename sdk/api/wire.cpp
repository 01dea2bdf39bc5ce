#include "sdk/api/wire.h"

#include "sdk/public/api_error.h"

namespace quorrin {
namespace {

JsonView dataOf(JsonView answer) {
  const JsonView data = answer.object("data");
  if (!data) throw QuorrinApiError::invalidResponse();
  return data;
}

std::optional<std::int64_t> positive(std::optional<std::int64_t> number) {
  return number > 0 ? number : std::nullopt;
}

void parseInitInline(JsonView initInline, TicketResponse& ticket) {
  if (!ticket.needInteraction || !initInline || initInline->empty()) return;
  ticket.initInline = writeJson(*initInline);
  if (!ticket.initInline) return;
  ticket.initInlineWidth = initInline["webview_size"].integer("width");
  ticket.initInlineHeight = initInline["webview_size"].integer("height");
}

}  // namespace

std::optional<PowChallenge> PowChallenge::fromJson(JsonView json) {
  if (!json.object()) return std::nullopt;
  PowChallenge challenge;
  challenge.prefix = json.text("prefix").value_or("");
  challenge.bits = json.integer("bits").value_or(0);
  challenge.algorithm = json.text("algorithm").value_or(challenge.algorithm);
  return challenge;
}

TicketResponse TicketResponse::fromAnswer(JsonView answer) {
  const JsonView data = dataOf(answer);
  TicketResponse ticket;
  ticket.ticketId = data.text("ticket", "ticket_id").value_or("");
  ticket.ttl = data.integer("ttl", "expires_in").value_or(ticket.ttl);
  ticket.needInteraction = data.boolean("need_interaction").value_or(false);
  ticket.verificationType = data.text("verification_type", "display_type");
  ticket.powChallenge = PowChallenge::fromJson(data["pow_challenge"]);
  ticket.webviewUrl = data.text("webview_url");
  ticket.webviewWidth = data["webview_size"].integer("width");
  ticket.webviewHeight = data["webview_size"].integer("height");
  ticket.ephemeralKey = data.text("ephemeral_key", "ek");
  ticket.bundle = QuorrinSignedBundle::fromJson(data["bundle"]);
  ticket.integ = data.object("integ").copy();
  ticket.device = QuorrinDeviceWire::TicketDevice::parse(data["device"]);
  ticket.nchal = QuorrinNativeChallenge::Issued::parse(data["nchal"]);
  parseInitInline(data.object("init_inline"), ticket);
  return ticket;
}

bool TicketResponse::canSeal() const { return !ticketId.empty() && ephemeralKey && !ephemeralKey->empty(); }

bool TicketResponse::needsIntegrity() const { return needInteraction && integ && canSeal(); }

NativeVerifyResponse NativeVerifyResponse::fromAnswer(JsonView answer) {
  const JsonView data = dataOf(answer);
  NativeVerifyResponse response;
  response.status = data.text("status").value_or("");
  response.token = data.text("token");
  response.challengeId = data.text("challenge_id");
  response.ttl = data.integer("ttl");
  response.verificationType = data.text("display_type", "verification_type");
  response.powChallenge = PowChallenge::fromJson(data["pow_challenge"]);
  response.message = data.text("message");
  response.webviewWidth = positive(data["webview_size"].integer("width"));
  response.webviewHeight = positive(data["webview_size"].integer("height"));
  return response;
}

}  // namespace quorrin
