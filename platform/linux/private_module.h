#pragma once

#include <gmodule.h>

#include <filesystem>
#include <string>

namespace quorrin {

/// The entry point of a module that a library loads late, or why there is none.
struct PrivateModule {
  gpointer entry = nullptr;
  std::string failure;
};

/// Where a module lies: `path` itself when it is absolute, else beside the library's own file, like its
/// resources, so that an installed tree can be moved. Empty when the library cannot tell. Asks the disk.
std::filesystem::path besideLibrary(const std::filesystem::path& path);

/// Maps the module in `file`, for good, and finds its function `entry`. Blocks for as long as the dynamic
/// loader takes to map the module and all that it links, and to run their constructors. Any thread.
PrivateModule openPrivateModule(const std::filesystem::path& file, const char* entry);

}  // namespace quorrin
