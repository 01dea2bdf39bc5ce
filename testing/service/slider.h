// The stand-in's one challenge: drag a handle along its track into a ring.
#pragma once

#include <cstdint>
#include <string>

#include "testing/service/signing.h"

namespace quorrin::standin::slider {

/// In CSS pixels from the card's top left corner.
struct Point {
  int x;
  int y;
};

inline constexpr int kCardWidth = 340;
inline constexpr int kCardHeight = 200;

/// The centres of what can be operated, in every theme and language.
inline constexpr Point kHandle = {48, 116};
inline constexpr Point kTarget = {248, 116};
inline constexpr Point kCloseButton = {308, 34};

/// A spot of the resting handle, beside its arrow, and its colour as 0xRRGGBB in the light theme.
inline constexpr Point kHandleRim = {kHandle.x, kHandle.y - 14};
inline constexpr std::uint32_t kHandleColor = 0x4361ee;

/// How far beside the target the handle may be let go.
inline constexpr int kTolerance = 10;

const Bundle& bundle();
const std::string& hostedPage();

}  // namespace quorrin::standin::slider
