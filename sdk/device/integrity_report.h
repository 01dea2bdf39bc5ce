#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/promise.h"
#include "platform/runtime.h"
#include "sdk/support/json.h"

namespace quorrin {

/// Checks the environment as a ticket's "integ" object asks. It takes that object and the app's information
/// and gives its report, all as JSON text. It runs off the main thread, and may take any time.
using IntegrityReporter =
    std::function<std::optional<std::string>(const std::string& integ, const std::string& appInfo)>;

/// The SDK's own reporter. It makes no checks, so it has nothing to report.
std::optional<std::string> silentReporter(const std::string& integ, const std::string& appInfo);

/// {"bundle", "ver", "build"}, each empty when unknown.
Json appInfo(const Host& host);

/// Starts `reporter` at once. Nothing unless it answers with a JSON object within `limit`.
Promise<std::optional<Json>> report(Runtime& runtime, const Json& integ, const Json& appInfo, Duration limit,
                                    IntegrityReporter reporter);

}  // namespace quorrin
