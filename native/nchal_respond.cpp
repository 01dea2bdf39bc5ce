// Answers a version-2 challenge: each item by the handler of its kind, all within one budget.

#include <quorrin/native.h>

#include <new>

#include "native/heap.h"
#include "native/nchal_context.h"
#include "native/nchal_kinds.h"
#include "native/nchal_request.h"
#include "native/text.h"

namespace quorrin::native {
namespace {

constexpr char kBadEnvelopeReply[] = R"({"v":2,"err":"bad_request"})";
constexpr char kBadParamsReply[] = R"({"err":"bad_request"})";
constexpr char kUnsupportedReply[] = R"({"err":"unsupported"})";

constexpr struct {
  std::string_view kind;
  NchalHandler* handler;
} nchal_kind_table[] = {
    {"rc", nchal_kind_rc},
};

std::string answer_item(const NchalItem& item, std::string_view nonce, const nchal_context& context,
                        Deadline deadline) {
  if (!item.params.starts_with('{')) return kBadParamsReply;
  if (Deadline::clock::now() >= deadline) return kOutOfBudgetReply;
  for (const auto& [kind, handler] : nchal_kind_table) {
    if (kind == item.kind) return handler(nonce, item.params, context, deadline);
  }
  return kUnsupportedReply;
}

/// A further member of an object; nothing for an empty text.
std::string text_member(std::string_view key, std::string_view text) {
  return text.empty() ? "" : concat(",\"", key, "\":\"", text, "\"");
}

std::string answer(const NchalRequest& request, const nchal_context& context, Deadline deadline) {
  std::string entries;
  for (const NchalItem& item : request.items) {
    const std::string reply = answer_item(item, request.nonce, context, deadline);
    append_to_list(entries,
                   concat(R"({"id":)", item.id, text_member("kind", item.kind), R"(,"reply":)", reply, "}"));
  }
  return concat(R"({"v":2)", text_member("n", hex_encode(request.nonce)), text_member("ver", context.ver),
                text_member("arch", context.arch), text_member("build", quorrin_get_build_id()),
                R"(,"items":[)", entries, "]}");
}

}  // namespace
}  // namespace quorrin::native

using namespace quorrin::native;

int32_t quorrin_nchal_respond(const char* request, const char* context, char** reply) try {
  if (!reply) return QUORRIN_STATUS_FAILED;
  *reply = nullptr;

  const auto start = Deadline::clock::now();
  const auto challenge = nchal_parse_request(request);
  if (!challenge) return dup_to_out(kBadEnvelopeReply, QUORRIN_STATUS_FAILED, reply);

  const std::string json = answer(*challenge, nchal_parse_context(context), start + challenge->budget);
  return dup_to_out(json, QUORRIN_STATUS_OK, reply);
} catch (const std::bad_alloc&) {
  return QUORRIN_STATUS_FAILED;
}
