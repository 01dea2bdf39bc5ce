/*
 * Replaces the allocation functions so that a test can make chosen allocations fail, picked by
 * thread, size and place in the sequence. `refuse` writes the choice into globals and then sets
 * `isRefusing`; the replacements ask `mustRefuse`, which counts the allocations that match and
 * says which fail. The others go on to glibc's own functions or, under a sanitizer, to its malloc.
 * One choice holds at a time, and a new one restarts both counts.
 */
#include "testing/refused_allocations.h"

#include <link.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// A sanitizer replaces malloc, and cannot have it replaced again: there only `new` is refused.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORRIN_REFUSES_MALLOC 0
#else
#define QUORRIN_REFUSES_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
}
#endif

namespace quorrin::refusals {
namespace {

// All of it is read inside allocations, so none of it allocates or has a destructor.
constexpr std::size_t kThreadNameSize = 16;
// Publishes the plain variables below: stored with release after they are written and loaded with
// acquire before they are read.
std::atomic<bool> isRefusing = false;
char chosenThread[kThreadNameSize] = {};
std::size_t firstRefused = 0;
std::size_t lastRefused = 0;
std::size_t chosenSize = 0;
bool mustTrap = false;
std::atomic<std::size_t> countedSoFar = 0;
std::atomic<std::size_t> refusedSoFar = 0;
std::uintptr_t loaderStart = 0;
std::uintptr_t loaderEnd = 0;

bool isChosenThread() {
  // On Linux the main thread's id is the process's id. Its name is normally the program's, so
  // comparing names would not find it.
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
  // Numbers start at 1 and go to matching allocations alone. With 3 as first and 4 as last, the
  // third and fourth fail, while the fifth succeeds but is still counted.
  const std::size_t number = ++countedSoFar;
  if (number < firstRefused || number > lastRefused) return false;
  ++refusedSoFar;
  // Raised before the refusal, so a debugger stops with the allocation's caller still on the
  // stack.
  if (mustTrap) raise(SIGTRAP);
  return true;
}

/// The range of addresses that the dynamic loader's own code takes.
void findLoader() {
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void*) {
        // 0 moves on to the next object, 1 ends the walk. If no name matches, the range stays
        // empty and isLoader is false.
        if (!object->dlpi_name || !std::strstr(object->dlpi_name, "/ld-linux")) return 0;
        for (int index = 0; index < object->dlpi_phnum; ++index) {
          const ElfW(Phdr)& segment = object->dlpi_phdr[index];
          if (segment.p_type != PT_LOAD) continue;
          // Segment addresses are relative to the object's base. At base 0x7000, segments at 0 of
          // 0x1000 bytes and at 0x2000 of 0x500 give 0x7000 to 0x9500, gaps included.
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
  // Linux keeps 15 characters of a thread's name and a null, so a longer choice is cut alike.
  std::memcpy(chosenThread, refusal.thread.data(), std::min(refusal.thread.size(), kThreadNameSize - 1));
  firstRefused = refusal.first;
  // First 3 and count 2 give 4 as the last. A count that would carry the sum past kEvery gives
  // kEvery instead.
  lastRefused = refusal.count > kEvery - refusal.first ? kEvery : refusal.first + refusal.count - 1;
  chosenSize = refusal.size;
  mustTrap = refusal.trap;
  countedSoFar = 0;
  refusedSoFar = 0;
  isRefusing.store(true, std::memory_order_release);
}

void stop() noexcept { isRefusing = false; }
std::size_t counted() noexcept { return countedSoFar; }
std::size_t refused() noexcept { return refusedSoFar; }

}  // namespace quorrin::refusals

using quorrin::refusals::mustRefuse;

#if QUORRIN_REFUSES_MALLOC

extern "C" {

void* malloc(std::size_t size) {
  // The return address is taken here, where it is that of malloc's caller, which isLoader has to
  // judge.
  if (mustRefuse(size, __builtin_return_address(0))) return errno = ENOMEM, nullptr;
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (mustRefuse(count * size, __builtin_return_address(0))) return errno = ENOMEM, nullptr;
  return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size) {
  // With size 0 glibc frees the block, so there is nothing to refuse. After a refusal the old
  // block is untouched and still the caller's.
  if (size != 0 && mustRefuse(size, __builtin_return_address(0))) return errno = ENOMEM, nullptr;
  return __libc_realloc(memory, size);
}

}  // extern "C"

void* operator new(std::size_t size) {
  // The malloc above does the refusing; asking mustRefuse here too would count the allocation
  // twice.
  void* const memory = std::malloc(size);
  return memory ? memory : throw std::bad_alloc();
}

#else

void* operator new(std::size_t size) {
  // Here malloc is the sanitizer's and refuses nothing, so `new` asks for itself.
  void* const memory = mustRefuse(size, __builtin_return_address(0)) ? nullptr : std::malloc(size);
  return memory ? memory : throw std::bad_alloc();
}

#endif

// Replaced together, so that what a sanitizer's own `new` would have allocated is never freed here.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    // Through the throwing form, so that both are counted and refused alike.
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
