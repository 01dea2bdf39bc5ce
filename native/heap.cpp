#include "native/heap.h"

#include <quorrin/native.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quorrin::native {

void HeapBuffer::Free::operator()(uint8_t* bytes) const { std::free(bytes); }

bool HeapBuffer::resize(size_t size) {
  uint8_t* old = bytes_.release();
  // Asked for no bytes, realloc would free the buffer, and an empty result would look like a failure.
  auto* resized = static_cast<uint8_t*>(std::realloc(old, std::max<size_t>(size, 1)));
  bytes_.reset(resized ? resized : old);
  if (resized) size_ = size;
  return resized != nullptr;
}

char* HeapBuffer::release_as_text() && {
  if (!resize(size_ + 1)) return nullptr;
  data()[size_ - 1] = '\0';
  return reinterpret_cast<char*>(bytes_.release());
}

char* dup_text(std::string_view text) {
  HeapBuffer copy;
  if (!copy.resize(text.size())) return nullptr;
  std::copy(text.begin(), text.end(), copy.data());
  return std::move(copy).release_as_text();
}

int32_t dup_to_out(std::string_view reply, int32_t status, char** out) {
  *out = dup_text(reply);
  return *out ? status : QUORRIN_STATUS_FAILED;
}

}  // namespace quorrin::native

void quorrin_free_string(void* memory) { std::free(memory); }
