/*
 * Hands out in-memory stores by name, and asking again for the same name gives the same store with
 * its values.
 */
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/storage.h"

namespace quorrin {

class FakeStore final : public Store {
 public:
  // `std::less<>` lets `find` take a string_view without building a string. Direct access from a
  // test bypasses the lock.
  std::map<std::string, Bytes, std::less<>> values;
  bool failsWrites = false;

  std::optional<Bytes> read(std::string_view name) const override;
  bool write(std::string_view name, ByteView value) override;
  void remove(std::string_view name) override;
  std::vector<std::string> names() const override;

 private:
  mutable std::mutex mutex_;
};

/// Storage in memory. Hand the same one to a second object to play a restart.
class FakeStorage final : public Storage {
 public:
  FakeStore& defaults(std::string_view suite = "standard") override { return store("defaults/", suite); }
  FakeStore& supportFolder(std::string_view folder) override { return store("support/", folder); }

 private:
  FakeStore& store(std::string path, std::string_view name);

  std::mutex mutex_;
  // Adding a store does not move the others, so references given out earlier last as long as this
  // object.
  std::map<std::string, FakeStore> stores_;
};

}  // namespace quorrin
