#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

/// Makes the input a finding unless `condition` holds. So does an exception that nothing catches.
#define REQUIRE(condition) ((condition) ? void() : ::quorrin::reportBroken(#condition, __FILE__, __LINE__))

namespace quorrin {

/// Tries one input. Each fuzzer defines it, in the one file that includes this header.
void fuzz(std::string_view input);

[[noreturn]] inline void reportBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, condition);
  std::abort();
}

}  // namespace quorrin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorrin::fuzz({reinterpret_cast<const char*>(data), size});
  return 0;
}
