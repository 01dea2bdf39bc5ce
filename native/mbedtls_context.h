#pragma once

namespace quorrin::native {

/// Owns one of mbedTLS's contexts, from its `init` to its `free`.
template <typename Context, void (*kInit)(Context*), void (*kFree)(Context*)>
class MbedtlsContext {
 public:
  MbedtlsContext() { kInit(&context_); }
  ~MbedtlsContext() { kFree(&context_); }
  MbedtlsContext(const MbedtlsContext&) = delete;
  MbedtlsContext& operator=(const MbedtlsContext&) = delete;

  Context* get() { return &context_; }

 private:
  Context context_;
};

}  // namespace quorrin::native
