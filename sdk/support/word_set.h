/*
 * Holds the words in an array, whose size the deduction guide takes from their number, and
 * searches it in order. It stores views, so the words' characters must outlive it.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace quorrin {

/// A small fixed set of words, compared exactly.
template <std::size_t Size>
class WordSet {
 public:
  template <class... Words>
  constexpr WordSet(const Words&... words) : words_{words...} {}

  constexpr bool contains(std::string_view word) const {
    return std::ranges::find(words_, word) != words_.end();
  }

 private:
  std::array<std::string_view, Size> words_;
};

template <class... Words>
WordSet(const Words&...) -> WordSet<sizeof...(Words)>;

}  // namespace quorrin
