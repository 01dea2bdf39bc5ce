#include "platform/linux/answer_body.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quorrin {
namespace {

constexpr std::size_t kPiece = 16 << 10;

/// Bytes that differ from piece to piece, so that a piece out of place shows.
Bytes piece(std::size_t index) { return Bytes(kPiece, static_cast<char>('a' + index % 26)); }

TEST(AnswerBodyTest, HoldsNoMoreThanItsLimitAndTakesNothingBeyondIt) {
  const std::size_t limit = (3 << 20) + 1;
  AnswerBody body(limit);
  std::size_t pieces = 0;
  while (body.append(piece(pieces))) ++pieces;

  EXPECT_EQ(pieces, limit / kPiece);
  EXPECT_EQ(body.size(), pieces * kPiece);
  EXPECT_TRUE(body.append("x"));
  EXPECT_FALSE(body.append("x"));
  EXPECT_EQ(body.size(), limit);
  // Doubling would have taken 4 MiB.
  const auto page = static_cast<std::size_t>(getpagesize());
  EXPECT_LE(body.capacity(), (limit + page - 1) / page * page);
}

TEST(AnswerBodyTest, TakingGivesTheWholeBodyInAStringOfItsSize) {
  AnswerBody body(64 << 20);
  Bytes expected;
  for (std::size_t index = 0; index < 300; ++index) {
    ASSERT_TRUE(body.append(piece(index)));
    expected += piece(index);
  }
  ASSERT_TRUE(body.append(""));

  const Bytes taken = body.take();
  EXPECT_TRUE(taken == expected);
  EXPECT_EQ(taken.capacity(), taken.size());
  EXPECT_EQ(body.size(), 0U);
  EXPECT_EQ(body.capacity(), 0U);
  EXPECT_EQ(AnswerBody(10).take(), "");
}

}  // namespace
}  // namespace quorrin
