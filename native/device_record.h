#pragma once

#include <quorrin/native.h>

#include <string>

namespace quorrin::native {

/// The text of `quorrin_get_fingerprint_json` for a given record. Texts too long once escaped are cut, and
/// interfaces that do not fit are left out.
std::string fingerprint_json(const quorrin_device_info& info);

}  // namespace quorrin::native
