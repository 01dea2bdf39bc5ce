#include "platform/storage.h"

#include <map>
#include <mutex>

#include "platform/linux/folder_store.h"
#include "platform/linux/state_folder.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

class FileStorage final : public Storage {
 public:
  Store& defaults(std::string_view suite) override {
    return storeAt(root_ / "defaults" / escapedName(suite));
  }

  Store& supportFolder(std::string_view folder) override {
    return storeAt(root_ / "support" / escapedName(folder));
  }

 private:
  Store& storeAt(const fs::path& folder) {
    const std::lock_guard lock(mutex_);
    return stores_.try_emplace(folder, folder).first->second;
  }

  const fs::path root_ = stateFolder();
  std::mutex mutex_;
  std::map<fs::path, FolderStore> stores_;
};

}  // namespace

Storage& systemStorage() {
  static auto& storage = *new FileStorage;
  return storage;
}

}  // namespace quorrin
