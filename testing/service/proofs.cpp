/*
 * Judges what a client sends as proof: work, device signatures, native challenge replies and
 * device registrations. The checks compute the expected result from what was issued and tell a
 * proof that is absent from one that is wrong, so that callers can let the first pass.
 * `DeviceRegistry::admit` also keeps state, namely each device's current key and the one before
 * it.
 */
#include "testing/service/proofs.h"

#include <array>
#include <bit>

namespace quorrin::standin {
namespace {

Proof verdict(bool holds) { return holds ? Proof::valid : Proof::invalid; }

// A zero byte adds 8 and the count goes on; the first other byte ends it. The bytes 00 00 1f give
// 8 + 8 + 3 = 19.
int leadingZeroBits(ByteView digest) {
  int bits = 0;
  for (const unsigned char byte : digest) {
    bits += std::countl_zero(byte);
    if (byte != 0) break;
  }
  return bits;
}

// Puts the length in front as four bytes, highest first: "ios" becomes 00 00 00 03 and then its
// letters. This keeps neighbouring fields from running into each other.
Bytes withLength(const std::string& text) {
  Bytes bytes;
  for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>(text.size() >> shift);
  return bytes + text;
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, Proof proof) {
  // The texts must stay in the order of the enumerators; `at` throws for a value beyond them.
  return stream << std::array{"absent", "valid", "invalid"}.at(static_cast<std::size_t>(proof));
}

Proof checkWork(const Json& puzzle, const Json& body) {
  const auto nonce = textAt(body, "/nonce");
  if (nonce.empty()) return Proof::absent;
  return verdict(puzzle.is_object() &&
                 leadingZeroBits(sha256(textAt(puzzle, "/prefix") + nonce)) >= integerAt(puzzle, "/bits"));
}

Proof checkDeviceSignature(const Key& key, const std::string& nonce, const Json& body) {
  // One of the two fields is enough to count as a claim, so half a signature is invalid, not
  // absent.
  if (!body.contains("dsig") && !body.contains("dts")) return Proof::absent;
  const auto message = "quorrin-device-v1|" + textAt(body, "/ticket") + "|" + nonce + "|" +
                       std::to_string(integerAt(body, "/dts"));
  return verdict(verifyP256(key, message, fromBase64(textAt(body, "/dsig"))));
}

Proof checkNativeChallenge(const Json& issued, const std::string& deviceId, const Json& body) {
  if (textAt(body, "/nchal/items/0/reply/err") == "budget") return Proof::absent;

  using Pair = std::pair<std::string, std::string>;
  auto chain = fromHex(textAt(issued, "/items/0/params/s"));
  for (const auto& [name, value] :
       {Pair{"device_id", deviceId}, Pair{"platform", "ios"}, Pair{"ticket", textAt(body, "/ticket")}}) {
    // An empty value is left out together with its name.
    if (!value.empty()) chain += withLength(name) + withLength(value);
  }
  const auto key = fromHex(textAt(issued, "/n"));
  // Counts down to 0 inclusive, so k = 8 means nine HMACs.
  for (auto rounds = integerAt(issued, "/items/0/params/k"); rounds >= 0; --rounds)
    chain = hmacSha256(key, chain);

  return verdict(textAt(body, "/nchal/n") == toHex(key) &&
                 valueAt(body, "/nchal/items/0/id") == valueAt(issued, "/items/0/id") &&
                 textAt(body, "/nchal/items/0/reply/a") == toHex(chain));
}

DeviceRegistry::Admission DeviceRegistry::admit(const Json& registration) {
  if (registration.is_null()) return {};
  const auto text = textAt(registration, "/dk");
  const auto claimedId = textAt(registration, "/did");
  auto* known = devices_.find(claimedId);
  // An unchanged key is reused without being parsed again.
  const auto key = known && known->text == text ? known->key : parseP256(fromBase64(text));
  if (!key || integerAt(registration, "/v") != 1) return {Proof::invalid};

  auto rotation = Proof::absent;
  if (known && registration.contains("rot")) {
    const auto message = "quorrin-device-rotate-v1|" + text;
    const auto signature = fromBase64(textAt(registration, "/rot/old_dk_sig"));
    // Normally the current key signs its successor and becomes the previous one. A signature by
    // the previous key is accepted too, so a client that missed the answer to a rotation can
    // repeat it.
    if (known->text != text && verifyP256(known->key, message, signature)) {
      *known = {text, known->text, key, known->key};
    } else if (verifyP256(known->previousKey, message, signature)) {
      *known = {text, known->previousText, key, known->previousKey};
    } else {
      return {Proof::valid, Proof::invalid};
    }
    rotation = Proof::valid;
  }
  // After a rotation the texts match, so the device keeps its id although its key has changed.
  if (known && (known->text == text || known->previousText == text))
    return {Proof::valid, rotation, claimedId, key};

  const auto id = toHex(sha256(text)).substr(0, 32);
  // An existing entry is left alone, as overwriting it would lose its rotated keys.
  if (!devices_.find(id)) devices_.put(id, {.text = text, .key = key});
  return {Proof::valid, rotation, id, key};
}

}  // namespace quorrin::standin
