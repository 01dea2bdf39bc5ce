#pragma once

#include <string>
#include <string_view>

namespace quorrin {

/// Raw bytes. They share the text types because bodies, files and JSON pass from one to the other.
using Bytes = std::string;
using ByteView = std::string_view;

}  // namespace quorrin
