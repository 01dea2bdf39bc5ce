// Small conveniences for calling OpenSSL and zlib.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorrin::standin {

/// For steps that fail only when the machine or the build tree is broken.
inline void require(bool succeeded, const char* step) {
  if (!succeeded) throw std::runtime_error(std::string("The stand-in service could not ") + step);
}

template <class Handle, class Result>
auto own(Handle* handle, Result (*release)(Handle*)) {
  return std::unique_ptr<Handle, Result (*)(Handle*)>(handle, release);
}

inline const unsigned char* in(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

inline unsigned char* out(std::string& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }

}  // namespace quorrin::standin
