#include "platform/linux/p256_key.h"

#include <gtest/gtest.h>

#include <new>

#include "testing/refused_allocations.h"

namespace quorrin {
namespace {

TEST(P256Key, AKeyMadeAsMemoryRunsOutIsWholeOrNone) {
  // OpenSSL sets itself up once a process, and stays broken when that fails.
  ASSERT_TRUE(generateP256Key());
  for (std::size_t refused = 1;; ++refused) {
    SCOPED_TRACE(refused);
    std::optional<Bytes> der;
    refusals::refuse({.thread = "main", .first = refused});
    try {
      der = generateP256Key();
    } catch (const std::bad_alloc&) {
    }
    refusals::stop();

    if (der) {
      EXPECT_TRUE(loadP256Key(*der));
    }
    if (refusals::refused() == 0) {
      EXPECT_TRUE(der);
      break;
    }
  }
}

}  // namespace
}  // namespace quorrin
