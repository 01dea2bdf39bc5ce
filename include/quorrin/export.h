#pragma once

/// Marks a declaration as part of the library's public API. Nothing else is exported.
#define QUORRIN_API __attribute__((visibility("default")))
