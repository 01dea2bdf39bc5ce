#pragma once

#include <string>
#include <string_view>

#include "native/hmac_chain.h"
#include "native/nchal_context.h"

namespace quorrin::native {

/// The reply of an item that ran out of time, before it started or on the way.
constexpr char kOutOfBudgetReply[] = R"({"err":"budget"})";

/// Does one kind of work, given the challenge's nonce and the item's params (an object). Returns the item's
/// reply as JSON text, or throws `std::bad_alloc`.
using NchalHandler = std::string(std::string_view nonce, std::string_view params,
                                 const nchal_context& context, Deadline deadline);

/// "rc": an HMAC chain over the params' seed, bound to the context's device, platform and ticket.
NchalHandler nchal_kind_rc;

}  // namespace quorrin::native
