/*
 * Answers the service's requests: a ticket is issued, proofs are checked against it, and a pass is
 * given at once or after the slider. Each handler records in the `Call` what it read and found,
 * then returns the answer as JSON. Handlers do not store new tickets or mark them spent; `standBy`
 * does that from `call.answer`, so it has to run once the answer is set. Only the distrust of a
 * ticket is recorded directly by a handler.
 */
#include "testing/service/service.h"

namespace quorrin::standin {
namespace {

constexpr int kTtlSeconds = 300;
constexpr int kNativeChallengeRounds = 8;
constexpr int kNativeChallengeBudgetMs = 3000;

Json success(Json data) { return {{"code", 0}, {"msg", "ok"}, {"data", std::move(data)}}; }

Json refusal(const char* error, const char* message) {
  return {{"code", 400}, {"error", error}, {"msg", message}};
}

Json unreadable() { return refusal("aes_gcm_decrypt_failed", "The request could not be opened"); }
Json unknownTicket() { return refusal("challenge_not_found", "The ticket is unknown"); }
Json spentTicket() { return refusal("challenge_completed", "The ticket has been used"); }
Json wrongWork() { return refusal("invalid_pow", "The proof of work is wrong"); }
Json wrongDevice() { return refusal("binding_mismatch", "The device's proof is wrong"); }

// The name of the token differs by route: "token" for tickets and the slider, "pass_token" for the
// bypass.
Json pass(const char* tokenName) {
  return success({{"status", "pass"},
                  {tokenName, "pass_" + randomHex(16)},
                  {"challenge_id", "ch_" + randomHex(8)},
                  {"ttl", kTtlSeconds}});
}

Json sliderAnnouncement() {
  return {{"verification_type", "slider"},
          {"webview_size", {{"width", slider::kCardWidth}, {"height", slider::kCardHeight}}}};
}

Json makeNativeChallenge() {
  // `checkNativeChallenge` computes the expected reply from these fields, so their names and
  // nesting have to agree with the paths it reads.
  const Json item = {
      {"id", 1}, {"kind", "rc"}, {"params", {{"s", randomHex(16)}, {"k", kNativeChallengeRounds}}}};
  return {{"v", 2}, {"n", randomHex(16)}, {"b", kNativeChallengeBudgetMs}, {"items", Json::array({item})}};
}

/// Null unless `text` is a JSON object.
Json parseObject(const std::string& text) {
  // With exceptions turned off, malformed text gives a discarded value, which is no object and so
  // becomes null too.
  auto value = Json::parse(text, nullptr, false);
  return value.is_object() ? value : Json();
}

}  // namespace

// The client has to find a nonce for which the SHA-256 of prefix and nonce starts with at least
// `bits` zero bits.
Json Service::makePuzzle() const {
  return {{"prefix", randomHex(12)}, {"bits", settings_.bits}, {"algorithm", "sha256"}};
}

Json Service::createTicket(Call& call) {
  call.key = bootstrapKeyFor(call.request.header("X-Captcha-Eph-Pub"));
  call.body = parseObject(unseal(call.request.body, call.key).value_or(""));
  if (call.body.is_null()) {
    // A malformed header gives an empty key, which opens nothing and also ends here. Clearing the
    // key means that `call.key` stays set only if it opened the body.
    call.key.clear();
    return unreadable();
  }
  const auto device = devices_.admit(valueAt(call.body, "/device"));
  call.registration = device.registration;
  call.rotation = device.rotation;
  call.deviceKey = device.key;
  // Absent proofs pass: a client without a device gets a ticket, but no "device" entry in it.
  if (device.registration == Proof::invalid || device.rotation == Proof::invalid) return wrongDevice();

  Json data = {{"ticket", "tk_" + randomHex(12)},
               {"ttl", kTtlSeconds},
               {"ephemeral_key", randomHex(32)},
               {"need_interaction", settings_.interaction == Interaction::atOnce}};
  // The ticket carries either the slider or a puzzle. One without a puzzle cannot get through
  // `verify`, because `checkWork` never finds work valid against a null puzzle.
  data.update(data["need_interaction"] ? sliderAnnouncement() : Json{{"pow_challenge", makePuzzle()}});
  if (device.key)
    data["device"] = {{"did", device.id}, {"dn", randomHex(16)}, {"reattest", settings_.reattest}};
  if (settings_.nativeChallenge) data["nchal"] = makeNativeChallenge();
  if (settings_.integrity) data["integ"] = {{"n", randomHex(16)}};
  if (settings_.collectManifest) data["collect"] = signCollectManifest(*settings_.collectManifest);
  if (settings_.collectReset) data["collect_reset"] = true;
  if (settings_.bundle && settings_.interaction != Interaction::never)
    data["bundle"] = settings_.bundle->signedManifest;
  return success(std::move(data));
}

/// Opens a request that is sealed with its ticket's key. Gives the refusal, if there is reason for one.
std::optional<Json> Service::openForTicket(Call& call) {
  // The header picks the ticket, as its key is needed before the body can be read.
  const auto id = call.request.header("X-Captcha-Cid");
  auto* ticket = tickets_.find(id);
  if (!ticket) return unknownTicket();
  call.body = parseObject(unseal(call.request.body, ticket->key).value_or(""));
  if (call.body.is_null()) return unreadable();

  // Set only once the body has opened. When this method returns nothing, `call.ticket` is
  // therefore not null, and the handlers rely on that.
  call.key = ticket->key;
  call.ticket = ticket;
  // The body must repeat the ticket named in the header, so a body sealed for one ticket cannot
  // speak for another.
  if (textAt(call.body, "/ticket") != id)
    return refusal("challenge_id_mismatch", "The request names two tickets");
  call.deviceSignature = checkDeviceSignature(ticket->deviceKey, ticket->deviceNonce, call.body);
  if (call.deviceSignature == Proof::invalid) return wrongDevice();
  return std::nullopt;
}

Json Service::verify(Call& call) {
  if (const auto refused = openForTicket(call)) return *refused;
  // Checked before any refusal below, so that `call.work` is recorded for a spent ticket as well.
  call.work = checkWork(call.ticket->puzzle, call.body);
  if (call.ticket->spent) return spentTicket();
  if (call.work != Proof::valid) return wrongWork();
  if (call.ticket->distrusted) return wrongDevice();
  // Otherwise the answer asks for the slider, and `standBy` marks the ticket interactive, which
  // `judgeSlider` insists on.
  if (settings_.interaction == Interaction::never) return pass("token");

  auto data = sliderAnnouncement();
  data["status"] = "need_interaction";
  return success(std::move(data));
}

Json Service::takeIntegrityReport(Call& call) {
  // The report only has to open and carry no invalid device signature; its findings are not judged
  // here.
  return openForTicket(call).value_or(success({{"status", "accepted"}}));
}

Json Service::takeNativeChallenge(Call& call) {
  if (const auto refused = openForTicket(call)) return *refused;
  call.nativeChallenge = checkNativeChallenge(call.ticket->nativeChallenge, call.ticket->deviceId, call.body);
  // A client that ran out of its time budget counts as absent and is accepted.
  if (call.nativeChallenge != Proof::invalid) return success({{"status", "accepted"}});
  // The client ignores this answer, so the refusal has to reach it later.
  call.ticket->distrusted = true;
  return wrongDevice();
}

Json Service::judgeSlider(Call& call) {
  // This request is plain JSON, so the ticket comes from the body and not from a header.
  call.body = parseObject(call.request.body);
  auto* ticket = call.ticket = tickets_.find(textAt(call.body, "/ticket"));
  if (!ticket || !ticket->interactive) return unknownTicket();
  call.deviceSignature = checkDeviceSignature(ticket->deviceKey, ticket->deviceNonce, call.body);
  if (ticket->spent) return spentTicket();
  if (ticket->distrusted || call.deviceSignature == Proof::invalid) return wrongDevice();

  constexpr int kDistance = slider::kTarget.x - slider::kHandle.x;
  const auto dragged = integerAt(call.body, "/distance");
  // With a distance of 180 and a tolerance of 5, drags from 175 to 185 hit. A missing distance
  // reads as 0. A miss leaves the ticket unspent, so the user can try again.
  const bool hit = dragged >= kDistance - slider::kTolerance && dragged <= kDistance + slider::kTolerance;
  return hit ? pass("token") : refusal("slider_fail", "The handle missed the ring");
}

Json Service::createBypassChallenge(Call& call) {
  call.body = parseObject(call.request.body);
  return success({{"token", "bp_" + randomHex(12)}, {"challenge", makePuzzle()}});
}

Json Service::verifyBypass(Call& call) {
  call.body = parseObject(call.request.body);
  call.ticket = tickets_.find(textAt(call.body, "/token"));
  if (!call.ticket) return unknownTicket();
  call.work = checkWork(call.ticket->puzzle, call.body);
  if (call.ticket->spent) return spentTicket();
  return call.work == Proof::valid ? pass("pass_token") : wrongWork();
}

void Service::standBy(const Call& call) {
  const auto data = valueAt(call.answer, "/data");
  // Refusals carry no data and so change no ticket.
  if (!data.is_object()) return;

  if (call.request.path == kTicketPath) {
    // When an integrity nonce was issued, later device signatures must cover it in place of the
    // device nonce.
    const auto integrityNonce = textAt(data, "/integ/n");
    // The key is cut to 64 hex digits, which make the 32 bytes that the cipher requires. The
    // comparison with true also turns a missing "need_interaction" into false.
    tickets_.put(textAt(data, "/ticket"),
                 {.key = fromHex(textAt(data, "/ephemeral_key").substr(0, 64)),
                  .puzzle = valueAt(data, "/pow_challenge"),
                  .nativeChallenge = valueAt(data, "/nchal"),
                  .deviceId = textAt(call.body, "/device_id"),
                  .deviceNonce = integrityNonce.empty() ? textAt(data, "/device/dn") : integrityNonce,
                  .deviceKey = call.deviceKey,
                  .interactive = valueAt(data, "/need_interaction") == true});
  } else if (call.request.path == kBypassChallengePath) {
    tickets_.put(textAt(data, "/token"), {.puzzle = valueAt(data, "/challenge")});
  } else if (call.ticket) {
    const auto status = textAt(data, "/status");
    // Marking the ticket here is what makes a second attempt with it fail as spent.
    if (status == "pass") call.ticket->spent = true;
    if (status == "need_interaction") call.ticket->interactive = true;
    // No handler above gives this status; an answer that does replaces the puzzle that the next
    // `checkWork` uses.
    if (status == "need_new_pow") call.ticket->puzzle = valueAt(data, "/pow_challenge");
  }
}

}  // namespace quorrin::standin
