#pragma once

#include <cstddef>

#include "platform/bytes.h"

namespace quorrin {

/// The body of one answer as it arrives, in memory of its own that is never more than the answer needs,
/// rounded up to pages, and goes back to the system as soon as the body is given up. For one thread.
///
/// A string would grow by copying into twice its size, holding both while it copies; and memory that the
/// allocator has handed out once in large pieces tends to stay with the process after it is freed.
class AnswerBody {
 public:
  explicit AnswerBody(std::size_t limit) : limit_(limit) {}
  AnswerBody(AnswerBody&&) = delete;
  ~AnswerBody();

  /// False, with nothing taken, when `bytes` would take the body beyond its limit or memory is short.
  bool append(ByteView bytes);

  std::size_t size() const { return size_; }
  /// The memory that the body has taken, in bytes.
  std::size_t capacity() const { return capacity_; }

  /// Moves the body into a string of its exact size, giving back its own memory as it goes, so that the
  /// two together hold little more than the body. The body is empty afterwards.
  Bytes take();

 private:
  bool reserve(std::size_t size);
  void release();

  const std::size_t limit_;
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace quorrin
