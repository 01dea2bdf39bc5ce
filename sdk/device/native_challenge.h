#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/promise.h"
#include "platform/runtime.h"
#include "sdk/support/json.h"

/// The SDK's side of the challenges that the native core answers. Safe to use from any thread.
namespace quorrin::QuorrinNativeChallenge {

/// The "nchal" of a ticket answer.
struct Issued {
  /// The request for the native core.
  std::string json;

  /// Nothing unless `value` is an object of version 2.
  static std::optional<Issued> parse(JsonView value);
};

/// Answers a request in a context, all as JSON text. It runs off the main thread, and may take any time.
using Responder =
    std::function<std::optional<std::string>(const std::string& request, const std::string& context)>;

/// The native core's answer. One that names an error is an answer like any other.
std::optional<std::string> nativeResponder(const std::string& request, const std::string& context);

/// Starts `responder` at once. Nothing unless it answers with a JSON object within `limit`.
Promise<std::optional<Json>> respond(Runtime& runtime, Issued issued, std::string context, Duration limit,
                                     Responder responder);

/// The distinct items of a comma-separated capability list. Nothing when any part of it is malformed.
std::optional<std::vector<std::string>> parseCaps(std::string_view text);

const std::optional<std::string>& nativeLibraryVersion();
const std::optional<std::vector<std::string>>& nativeLibraryCaps();
/// An object with "native_lib_version" and "native_lib_caps", each only when it is known.
const Json& nativeLibraryInfo();

/// The challenges among `caps`, as a ticket request names them: "nchal_rc_v1" becomes "nchal_rc@1".
std::vector<std::string> capabilities(
    const std::optional<std::vector<std::string>>& caps = nativeLibraryCaps());

}  // namespace quorrin::QuorrinNativeChallenge
