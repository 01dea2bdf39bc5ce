#include "sdk/api/envelope.h"

#include <quorrin/native.h>

#include <memory>

namespace quorrin {
namespace {

/// Copies and frees a buffer of the native core's.
std::optional<Bytes> takeBytes(void* buffer, std::size_t length) {
  const std::unique_ptr<void, void (*)(void*)> owner(buffer, quorrin_free_string);
  if (!buffer) return std::nullopt;
  return Bytes(static_cast<const char*>(buffer), length);
}

}  // namespace

std::optional<Bytes> sealPayload(const std::string& text, const std::string& key) {
  std::size_t length = 0;
  void* const blob = quorrin_seal_payload(text.c_str(), key.c_str(), &length);
  auto sealed = takeBytes(blob, length);
  // Shorter than its fixed parts, it is no envelope.
  return sealed && sealed->size() >= envelope::kMinSize ? sealed : std::nullopt;
}

std::optional<Bytes> unsealPayload(ByteView blob, const std::string& key) {
  if (blob.size() < envelope::kMinSize) return std::nullopt;
  std::size_t length = 0;
  void* const opened = quorrin_unseal_payload(blob.data(), blob.size(), key.c_str(), &length);
  return takeBytes(opened, length);
}

}  // namespace quorrin
