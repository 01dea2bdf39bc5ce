#pragma once

namespace quorrin {

/// The name of the library that this code is linked into: the one thing in which the two differ.
const char* moduleName();

/// The file of that library's web module: relative to the library's own folder, or absolute.
const char* webModulePath();

/// The file of that library's HTTPS module, in the same way.
const char* httpsModulePath();

}  // namespace quorrin
