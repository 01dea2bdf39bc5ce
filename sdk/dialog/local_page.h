#pragma once

#include <optional>
#include <string>

#include "platform/task.h"
#include "sdk/dialog/services.h"
#include "sdk/dialog/setup.h"

namespace quorrin {

/// The local page as it is to be loaded.
struct AssembledPage {
  /// The id of the verified bundle that was prepared for the page, or "legacy" when there is none.
  std::string bundle;
  /// With its loader, its init configuration and the bundle inlined. Nothing when the page is not installed.
  std::optional<std::string> html;
};

/// Reads the disk, and may wait for the bundle's download: run it off the main thread.
Task<AssembledPage> makeLocalPage(DialogServices services, DialogSetup setup);

}  // namespace quorrin
