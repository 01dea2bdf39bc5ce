#include "testing/refused_allocations.h"

#include <link.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// The allocator underneath: glibc's, or the sanitizer's where one replaces it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORRIN_UNDERLYING(name) __interceptor_##name
#else
#define QUORRIN_UNDERLYING(name) __libc_##name
#endif

extern "C" {
void* QUORRIN_UNDERLYING(malloc)(std::size_t size);
void* QUORRIN_UNDERLYING(calloc)(std::size_t count, std::size_t size);
void* QUORRIN_UNDERLYING(realloc)(void* memory, std::size_t size);
}

namespace quorrin::refusals {
namespace {

// All of it is read inside allocations, so none of it allocates or has a destructor.
constexpr std::size_t kThreadNameSize = 16;
std::atomic<bool> isRefusing = false;
char chosenThread[kThreadNameSize] = {};
std::size_t firstRefused = 0;
std::size_t lastRefused = 0;
std::size_t chosenSize = 0;
std::atomic<std::size_t> countedSoFar = 0;
std::atomic<std::size_t> refusedSoFar = 0;
std::uintptr_t loaderStart = 0;
std::uintptr_t loaderEnd = 0;

bool isChosenThread() {
  if (std::strcmp(chosenThread, "main") == 0) return gettid() == getpid();
  char name[kThreadNameSize] = {};
  prctl(PR_GET_NAME, name);
  return std::strncmp(name, chosenThread, kThreadNameSize) == 0;
}

bool isLoader(const void* caller) {
  const auto address = reinterpret_cast<std::uintptr_t>(caller);
  return address >= loaderStart && address < loaderEnd;
}

bool mustRefuse(std::size_t size, const void* caller) {
  if (!isRefusing.load(std::memory_order_acquire) || isLoader(caller)) return false;
  if ((chosenSize != 0 && size != chosenSize) || !isChosenThread()) return false;
  const std::size_t number = ++countedSoFar;
  if (number < firstRefused || number > lastRefused) return false;
  ++refusedSoFar;
  return true;
}

/// The range of addresses that the dynamic loader's own code takes.
void findLoader() {
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void*) {
        if (!object->dlpi_name || !std::strstr(object->dlpi_name, "/ld-linux")) return 0;
        for (int index = 0; index < object->dlpi_phnum; ++index) {
          const ElfW(Phdr)& segment = object->dlpi_phdr[index];
          if (segment.p_type != PT_LOAD) continue;
          const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
          loaderStart = loaderStart ? std::min(loaderStart, start) : start;
          loaderEnd = std::max(loaderEnd, start + segment.p_memsz);
        }
        return 1;
      },
      nullptr);
}

}  // namespace

void refuse(Refusal refusal) {
  stop();
  if (!loaderEnd) findLoader();
  std::memset(chosenThread, 0, sizeof chosenThread);
  std::memcpy(chosenThread, refusal.thread.data(), std::min(refusal.thread.size(), kThreadNameSize - 1));
  firstRefused = refusal.first;
  lastRefused = refusal.count > kEvery - refusal.first ? kEvery : refusal.first + refusal.count - 1;
  chosenSize = refusal.size;
  countedSoFar = 0;
  refusedSoFar = 0;
  isRefusing.store(true, std::memory_order_release);
}

void stop() noexcept { isRefusing = false; }
std::size_t counted() noexcept { return countedSoFar; }
std::size_t refused() noexcept { return refusedSoFar; }

}  // namespace quorrin::refusals

using quorrin::refusals::mustRefuse;

extern "C" {

void* malloc(std::size_t size) {
  if (mustRefuse(size, __builtin_return_address(0))) return errno = ENOMEM, nullptr;
  return QUORRIN_UNDERLYING(malloc)(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (mustRefuse(count * size, __builtin_return_address(0))) return errno = ENOMEM, nullptr;
  return QUORRIN_UNDERLYING(calloc)(count, size);
}

void* realloc(void* memory, std::size_t size) {
  if (size != 0 && mustRefuse(size, __builtin_return_address(0))) return errno = ENOMEM, nullptr;
  return QUORRIN_UNDERLYING(realloc)(memory, size);
}

}  // extern "C"

// A sanitizer brings its own `new`, which would not come through `malloc`.

void* operator new(std::size_t size) {
  void* const memory = std::malloc(size);
  return memory ? memory : throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
