#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "native/bytes.h"

namespace quorrin::native {

/// Uninitialised bytes that can be handed to a caller without a copy. Never throws.
class HeapBuffer {
 public:
  /// Keeps the bytes that still fit. False, with nothing changed, when memory runs out.
  [[nodiscard]] bool resize(size_t size);

  uint8_t* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  std::string_view view() const { return as_view(bytes_.get(), size_); }

  /// Gives the bytes away, to be freed with `quorrin_free_string`.
  uint8_t* release() && { return bytes_.release(); }

  /// The same with a NUL appended. Null when memory runs out.
  char* release_as_text() &&;

 private:
  struct Free {
    void operator()(uint8_t* bytes) const;
  };

  std::unique_ptr<uint8_t, Free> bytes_;
  size_t size_ = 0;
};

/// A NUL-terminated copy for a caller to free with `quorrin_free_string`. Null when memory runs out.
char* dup_text(std::string_view text);

/// Gives a caller its reply. Returns `status`, or a failure when memory runs out.
int32_t dup_to_out(std::string_view reply, int32_t status, char** out);

}  // namespace quorrin::native
