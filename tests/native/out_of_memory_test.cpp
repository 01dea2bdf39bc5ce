#include <cstdlib>
#include <functional>
#include <new>
#include <utility>

#include "tests/native/helpers.h"

namespace {

/// Counts down to the one allocation that fails; negative when none will.
int allocationsBeforeFailure = -1;

bool allocation_fails() { return allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0; }

}  // namespace

extern "C" void* __real_malloc(size_t size);
extern "C" void* __wrap_malloc(size_t size) { return allocation_fails() ? nullptr : __real_malloc(size); }
extern "C" void* __real_realloc(void* memory, size_t size);
extern "C" void* __wrap_realloc(void* memory, size_t size) {
  return allocation_fails() ? nullptr : __real_realloc(memory, size);
}

void* operator new(size_t size) {
  void* memory = std::malloc(size);
  return memory ? memory : throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace quorrin::native {
namespace {

constexpr char kKey[] = "a0a7aeb5bcc3cad1d8dfe6edf4fb020910171e252c333a41484f565d646b7279";

/// Fails each of the call's allocations in turn. Returns how often it had a result all the same.
int results_despite_failure(const std::function<void*()>& call) {
  for (int failing = 0, results = 0;; ++failing) {
    allocationsBeforeFailure = failing;
    void* result = call();
    const bool failed = std::exchange(allocationsBeforeFailure, -1) < 0;
    const bool hadResult = result != nullptr;
    quorrin_free_string(result);
    if (!failed) {
      EXPECT_TRUE(hadResult && failing > 0);
      return results;
    }
    results += hadResult;
  }
}

template <typename... Texts>
void* reply_of(auto respond, Texts... texts) {
  char stale = '#';
  char* reply = &stale;
  const int32_t status = respond(texts..., &reply);
  EXPECT_EQ(status, reply ? 0 : -1);
  return reply;
}

TEST(OutOfMemory, GivesNoResultAndNoException) {
  size_t envelopeLength = 0;
  uint8_t* envelope = quorrin_seal_payload(std::string(10'000, 'a').c_str(), kKey, &envelopeLength);
  size_t length = 0;

  const std::function<void*()> calls[] = {
      [&] { return quorrin_unseal_payload(envelope, envelopeLength, kKey, &length); },
      [] { return quorrin_get_fingerprint_json(); },
      [] { return quorrin_collect_mobile_info(R"({"a":1})"); },
      [] {
        return reply_of(quorrin_nchal_rc,
                        R"({"s":"00","n":"00","k":1,"d":{"a":"a value too long to be inline"}})");
      },
      [] {
        return reply_of(
            quorrin_nchal_respond,
            R"({"v":2,"n":"00","b":10000,"items":[{"id":1,"kind":"rc","params":{"s":"00","k":1}}]})",
            R"({"platform":"ios","ticket":"a value too long to be inline"})");
      },
  };
  for (const auto& call : calls) EXPECT_EQ(results_despite_failure(call), 0) << &call - calls;
  quorrin_free_string(envelope);
}

TEST(OutOfMemory, Sha256AsksForNoMemory) {
  const std::string message(1'000'000, 'a');
  std::string hex(65, '#');
  allocationsBeforeFailure = 0;
  quorrin_sha256_hex(message.data(), message.size(), hex.data());
  EXPECT_EQ(std::exchange(allocationsBeforeFailure, -1), 0) << "asked for memory";
  EXPECT_STREQ(hex.c_str(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(OutOfMemory, SealingCarriesOnWithoutCompression) {
  const std::string text(10'000, 'a');
  size_t length = 0;
  EXPECT_GT(results_despite_failure([&] { return quorrin_seal_payload(text.c_str(), kKey, &length); }), 0);
}

}  // namespace
}  // namespace quorrin::native
