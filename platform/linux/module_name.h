#pragma once

namespace quorrin {

/// The name of the library that this code is linked into: the one thing in which the two differ.
const char* moduleName();

}  // namespace quorrin
