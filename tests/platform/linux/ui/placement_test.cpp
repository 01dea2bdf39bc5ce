#include "platform/linux/ui/placement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace quorrin {
namespace {

std::array<int, 4> numbers(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

TEST(Placement, ACardOfAnySizeStaysInsideItsWindowAndOnTheMonitor) {
  constexpr GdkRectangle kWorkArea{0, 30, 1000, 700};
  constexpr GdkRectangle kApp{100, 100, 600, 400};
  const struct {
    const char* name;
    Size size;
    GdkRectangle mask, card, window;
  } cases[] = {
      {"fits", {300, 200}, kApp, {250, 200, 300, 200}, kApp},
      {"overhangs", {300, 200}, {400, 300, 200, 100}, {350, 250, 300, 200}, {334, 234, 332, 232}},
      {"overhangs in a corner", {300, 200}, {0, 30, 200, 100}, {0, 30, 300, 200}, {0, 30, 316, 216}},
      {"huge", {1e300, INFINITY}, kApp, kWorkArea, kWorkArea},
      {"nonsense", {-5, NAN}, kApp, {399, 299, 1, 1}, kApp},
      {"wider than the monitor", {5000, 200}, {0, 100, 2000, 400}, {0, 200, 2000, 200}, {0, 100, 2000, 400}},
  };
  for (const auto& c : cases) {
    const Placement placement = place(c.size, c.mask, kWorkArea);
    EXPECT_EQ(numbers(placement.card), numbers(c.card)) << c.name;
    EXPECT_EQ(numbers(placement.window), numbers(c.window)) << c.name;
  }
}

}  // namespace
}  // namespace quorrin
