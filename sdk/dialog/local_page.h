#pragma once

#include <optional>
#include <string>

#include "platform/task.h"
#include "sdk/dialog/services.h"
#include "sdk/dialog/setup.h"

namespace quorrin {

/// The local page with its loader, its init configuration and the verified bundle, if any, inlined.
/// Nothing when the page is not installed. It reads the disk: run it off the main thread.
Task<std::optional<std::string>> makeLocalPage(DialogServices services, DialogSetup setup);

}  // namespace quorrin
