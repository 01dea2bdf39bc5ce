#pragma once

#if __cplusplus < 202002L
#error "Quorrin's headers need C++20: compile with -std=c++20 or later"
#endif

/// Marks a declaration as part of the library's public API. Nothing else is exported.
#define QUORRIN_API __attribute__((visibility("default")))
