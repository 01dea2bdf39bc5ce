/*
 * Keeps each store's values under that store's own lock, and the map of stores under another.
 */
#include "testing/fakes/fake_storage.h"

namespace quorrin {

std::optional<Bytes> FakeStore::read(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  const auto found = values.find(name);
  return found == values.end() ? std::nullopt : std::optional(found->second);
}

bool FakeStore::write(std::string_view name, ByteView value) {
  const std::lock_guard lock(mutex_);
  // A value of exactly the maximum size is accepted. A refused write leaves the old value in
  // place.
  if (failsWrites || value.size() > kMaxStoredValueSize) return false;
  values[std::string(name)] = value;
  return true;
}

void FakeStore::remove(std::string_view name) {
  const std::lock_guard lock(mutex_);
  values.erase(std::string(name));
}

std::vector<std::string> FakeStore::names() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> all;
  for (const auto& [name, value] : values) all.push_back(name);
  return all;
}

FakeStore& FakeStorage::store(std::string path, std::string_view name) {
  const std::lock_guard lock(mutex_);
  // "defaults/" and "standard" give the key "defaults/standard", so a suite and a folder of the
  // same name stay apart. The first use creates the store.
  return stores_[path.append(name)];
}

}  // namespace quorrin
