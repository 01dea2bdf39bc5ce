#include "sdk/dialog/loading_indicator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "sdk/public/configuration.h"
#include "sdk/public/native_strings.h"
#include "sdk/support/text.h"

namespace quorrin::QuorrinDialogReveal {
namespace {

constexpr std::int64_t kMaxDelayMillis = 5000;
constexpr Color kWhite{1, 1, 1};

constexpr double kRingLineWidth = 3;
constexpr auto kRingPeriod = 1s;

constexpr int kDotCount = 3;
// Shares of the indicator's size, which three dots and two gaps fill exactly.
constexpr double kDotDiameter = 0.24;
constexpr double kDotGap = 0.14;
constexpr int kDotSteps = 24;
constexpr double kDotRestingOpacity = 0.3;
constexpr auto kDotPeriod = 1200ms;

double indicatorSize(std::string_view setting) {
  const std::string size = lowercased(trimBlanks(setting));
  if (size == "small") return 20;
  if (size == "large") return 40;
  return 28;
}

Color parseColor(const std::optional<std::string>& setting) {
  std::string digits = trimBlanks(setting.value_or(""));
  if (digits.starts_with('#')) digits.erase(0, 1);
  if (digits.size() == 6) digits += "ff";

  std::uint32_t rgba = 0;
  const char* end = digits.data() + digits.size();
  if (digits.size() != 8 || std::from_chars(digits.data(), end, rgba, 16).ptr != end) return kWhite;

  const auto channel = [rgba](int shift) { return ((rgba >> shift) & 0xFF) / 255.0; };
  return {channel(24), channel(16), channel(8), channel(0)};
}

/// Three quarters of a circle, from the top.
QuorrinLoadingRingView ring(double size) {
  return {.radius = (size - kRingLineWidth) / 2,
          .lineWidth = kRingLineWidth,
          .startAngle = -std::numbers::pi / 2,
          .endAngle = std::numbers::pi,
          .period = kRingPeriod};
}

/// Each dot rises to full opacity and sinks again during its own third of the period.
std::vector<double> pulse(int dot) {
  constexpr int kPulseSteps = kDotSteps / kDotCount;
  std::vector<double> opacities;
  for (int step = 0; step <= kDotSteps; ++step) {
    const int intoPulse = (step + kDotSteps - dot * kPulseSteps) % kDotSteps;
    const double height = std::max(0.0, 1 - std::abs(2.0 * intoPulse / kPulseSteps - 1));
    opacities.push_back(std::lerp(kDotRestingOpacity, 1.0, height));
  }
  return opacities;
}

QuorrinLoadingDotsView dots(double size) {
  const double diameter = kDotDiameter * size;
  QuorrinLoadingDotsView row{.period = kDotPeriod};
  for (int dot = 0; dot < kDotCount; ++dot) {
    row.dots.push_back({.x = dot * (diameter + kDotGap * size),
                        .y = (size - diameter) / 2,
                        .diameter = diameter,
                        .opacities = pulse(dot)});
  }
  return row;
}

}  // namespace

std::optional<Indicator> loadingIndicator(const QuorrinConfig& config, const Host& host) {
  const std::string style = lowercased(trimBlanks(config.loadingStyle));
  if (style == "none") return std::nullopt;

  Indicator indicator{
      .shape = Indicator::Spinner{},
      .color = parseColor(config.loadingColor),
      .size = indicatorSize(config.loadingSize),
      .label = std::string(QuorrinNativeStrings::forLanguage(resolvedLang(config, host)).loading)};
  if (style == "ring") indicator.shape = ring(indicator.size);
  if (style == "dots") indicator.shape = dots(indicator.size);
  return indicator;
}

Duration indicatorDelay(const QuorrinConfig& config) {
  return std::chrono::milliseconds(std::clamp<std::int64_t>(config.loadingDelay, 0, kMaxDelayMillis));
}

}  // namespace quorrin::QuorrinDialogReveal
