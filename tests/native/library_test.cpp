#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "tests/native/helpers.h"

extern "C" const char* version_seen_from_c();

namespace quorrin::native {
namespace {

TEST(Library, NamesItsVersionAndCapabilitiesToACallerInC) {
  EXPECT_STREQ(version_seen_from_c(), "2.1.0");
  EXPECT_STREQ(quorrin_get_caps(), "seal,unseal,gzip,pow,rc_v1,nchal_v2,nchal_rc_v1");
}

TEST(Library, BuildIdCanBeFoundInTheBinaryBehindItsMarker) {
  const std::string id = quorrin_get_build_id();
  EXPECT_THAT(id, testing::MatchesRegex("[0-9a-f]{32}"));

  std::ostringstream binary;
  binary << std::ifstream("/proc/self/exe", std::ios::binary).rdbuf();
  EXPECT_NE(binary.str().find("VXBUILDID:" + id + '\0'), std::string::npos);
}

TEST(CappedCopy, NeverSplitsACharacterOrPassesTheCapacity) {
  const struct {
    const char* source;
    size_t capacity;
    std::string copied;
  } cases[] = {
      {"abc", 8, "abc"}, {"abc", 4, "abc"}, {"abc", 3, "ab"}, {"abc", 1, ""},          {nullptr, 4, ""},
      {"a€", 5, "a€"},   {"a€", 4, "a"},    {"a€b", 5, "a€"}, {"\x80\x80\x80", 3, ""}, {"😀", 4, ""},
  };
  for (const auto& c : cases) {
    std::string destination(9, '#');
    quorrin_utf8_copy_capped(destination.data(), c.capacity, c.source);
    EXPECT_EQ(destination, c.copied + '\0' + std::string(8 - c.copied.size(), '#'));
  }

  char untouched = '#';
  quorrin_utf8_copy_capped(&untouched, 0, "abc");
  quorrin_utf8_copy_capped(nullptr, 4, "abc");
  EXPECT_EQ(untouched, '#');
}

}  // namespace
}  // namespace quorrin::native
