#include "platform/linux/state_folder.h"

#include <glib.h>

#include "platform/linux/folder_store.h"
#include "platform/linux/options.h"

namespace quorrin {

std::filesystem::path stateFolder() {
  const QuorrinHostOptions& options = hostOptions();
  if (!options.stateDirectory.empty()) return options.stateDirectory;
  return std::filesystem::path(g_get_user_data_dir()) / "quorrin" / escapedName(options.appId);
}

}  // namespace quorrin
