#include "platform/linux/answer_body.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quorrin {
namespace {

/// How far the body grows at a time, at least: most answers fit, in their first pages.
constexpr std::size_t kFirstCapacity = 64 << 10;
/// How much of the body passes into the string before its own pages go back.
constexpr std::size_t kTakenAtOnce = 1 << 20;

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t inPages(std::size_t size) { return (size + pageSize() - 1) / pageSize() * pageSize(); }

}  // namespace

AnswerBody::~AnswerBody() { release(); }

bool AnswerBody::append(ByteView bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() > limit_ - size_) return false;
  if (size_ + bytes.size() > capacity_ && !reserve(size_ + bytes.size())) return false;
  std::memcpy(bytes_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

/// Doubles, but never past what the limit allows. Pages of their own grow where they are, or move without
/// being copied, and only those that are written to are ever resident.
bool AnswerBody::reserve(std::size_t size) {
  const std::size_t capacity = inPages(std::min(std::max({size, 2 * capacity_, kFirstCapacity}), limit_));
  void* const grown =
      bytes_ ? mremap(bytes_, capacity_, capacity, MREMAP_MAYMOVE)
             : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) return false;
  bytes_ = static_cast<char*>(grown);
  capacity_ = capacity;
  return true;
}

Bytes AnswerBody::take() {
  Bytes body;
  body.reserve(size_);
  for (std::size_t taken = 0; taken < size_; taken += kTakenAtOnce) {
    const std::size_t count = std::min(kTakenAtOnce, size_ - taken);
    body.append(bytes_ + taken, count);
    // The pages stay mapped, and cost nothing until they are written again.
    madvise(bytes_ + taken, inPages(count), MADV_DONTNEED);
  }
  release();
  return body;
}

void AnswerBody::release() {
  if (bytes_) munmap(bytes_, capacity_);
  bytes_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace quorrin
