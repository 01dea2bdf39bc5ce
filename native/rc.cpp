// The "rc" work: an HMAC chain over a seed and some named values. It is the whole of a version-1 challenge,
// and one kind of item in version 2.

#include <quorrin/native.h>

#include <map>
#include <new>
#include <optional>
#include <utility>

#include "native/heap.h"
#include "native/hmac_chain.h"
#include "native/json_scan.h"
#include "native/json_values.h"
#include "native/nchal_kinds.h"
#include "native/nchal_request.h"
#include "native/text.h"

namespace quorrin::native {
namespace {

constexpr size_t kMaxSeedSize = 256;
constexpr uint64_t kMaxRounds = 10'000'000;
constexpr size_t kMaxPairs = 32;
constexpr size_t kMaxKeySize = 64;
constexpr size_t kMaxValueSize = 512;

constexpr char kBadRequestReply[] = R"({"v":1,"err":"bad_request"})";
constexpr char kHmacFailedReply[] = R"({"v":1,"err":"hmac_failed"})";

/// Sorted by the keys' bytes, as the message needs them.
using Pairs = std::map<std::string, std::string>;

struct Reply {
  std::string json;
  int32_t status = QUORRIN_STATUS_FAILED;
};

std::optional<Pairs> rc_parse_data_object(std::string_view data) {
  Pairs pairs;
  const auto add = [&](std::string_view rawKey, std::string_view rawValue) {
    auto key = json_unescape_string(rawKey, kMaxKeySize);
    auto value = json_unescape_string(rawValue, kMaxValueSize);
    return key && value && pairs.size() < kMaxPairs &&
           pairs.emplace(std::move(*key), std::move(*value)).second;
  };
  if (data.empty() || (data.starts_with('{') && json_for_each(data, add))) return pairs;
  return std::nullopt;
}

Pairs pairs_of(const nchal_context& context) {
  Pairs pairs;
  if (!context.deviceId.empty()) pairs.emplace("device_id", context.deviceId);
  if (!context.platform.empty()) pairs.emplace("platform", context.platform);
  if (!context.ticket.empty()) pairs.emplace("ticket", context.ticket);
  return pairs;
}

void append_with_length(std::string& message, std::string_view bytes) {
  std::array<uint8_t, sizeof(uint32_t)> length;
  store_big_endian(static_cast<uint32_t>(bytes.size()), length.data());
  message.append(as_view(length)).append(bytes);
}

std::string rc_build_message(std::string_view seed, const Pairs& pairs) {
  std::string message(seed);
  for (const auto& [key, value] : pairs) {
    append_with_length(message, key);
    append_with_length(message, value);
  }
  return message;
}

std::string rc_result_json(const Digest& answer, Deadline::duration elapsed) {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(elapsed).count();
  return concat(R"({"v":1,"a":")", hex_encode(as_view(answer)), R"(","ms":)", std::to_string(ms), "}");
}

/// Runs the chain that the members "s" and "k" of `params` ask for.
Reply run(std::string_view nonce, std::string_view params, const Pairs& pairs, Deadline deadline) {
  const auto seed = json_hex_string(json_find_key(params, "s"), kMaxSeedSize);
  const auto rounds = json_parse_uint_range(json_find_key(params, "k"), 0, kMaxRounds);
  if (!seed || !rounds) return {kBadRequestReply};

  const std::string message = rc_build_message(*seed, pairs);
  Digest answer;
  const auto start = Deadline::clock::now();
  const ChainResult result = hmac_chain(nonce, message, *rounds, deadline, answer);
  if (result == ChainResult::outOfTime) return {kOutOfBudgetReply};
  if (result == ChainResult::failed) return {kHmacFailedReply};
  return {rc_result_json(answer, Deadline::clock::now() - start), QUORRIN_STATUS_OK};
}

Reply answer_version_1(std::string_view request) {
  const auto nonce = json_hex_string(json_find_key(request, "n"), kMaxNonceSize);
  const auto pairs = rc_parse_data_object(json_find_key(request, "d"));
  if (!nonce || !pairs) return {kBadRequestReply};
  return run(*nonce, request, *pairs, Deadline::max());
}

}  // namespace

std::string nchal_kind_rc(std::string_view nonce, std::string_view params, const nchal_context& context,
                          Deadline deadline) {
  return run(nonce, params, pairs_of(context), deadline).json;
}

}  // namespace quorrin::native

using namespace quorrin::native;

int32_t quorrin_nchal_rc(const char* request, char** reply) try {
  if (!reply) return QUORRIN_STATUS_FAILED;
  *reply = nullptr;

  const auto [json, status] = answer_version_1(json_root_object(request));
  return dup_to_out(json, status, reply);
} catch (const std::bad_alloc&) {
  return QUORRIN_STATUS_FAILED;
}
