#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

/// What these tests' pages keep lasts, so it goes to a data folder of each test process's own, never the
/// user's, and never another run's.
class PrivateDataHome final : public testing::Environment {
 public:
  // Before anything has asked GLib for the folder, which remembers its first answer.
  PrivateDataHome() { setenv("XDG_DATA_HOME", home_.path().c_str(), 1); }

 private:
  TemporaryFolder home_;
};

[[maybe_unused]] testing::Environment* const kPrivateDataHome =
    testing::AddGlobalTestEnvironment(new PrivateDataHome);

}  // namespace
}  // namespace quorrin
