#pragma once

#include <optional>
#include <string>

#include "platform/host.h"

namespace quorrin {

/// The local page as it lies in the SDK's resource bundle.
struct PageResources {
  std::string html;
  std::optional<std::string> loader;
};

/// Nothing when there is no resource bundle, or no readable page in the first one. Reads the disk.
std::optional<PageResources> readPageResources(const ResourceFolders& folders);

}  // namespace quorrin
