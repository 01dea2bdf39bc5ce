#include "testing/service/slider.h"

#include "testing/service/challenge_files.h"

namespace quorrin::standin::slider {
namespace {

/// The style sheet takes its geometry from the constants that tests aim by.
std::string style() {
  constexpr std::pair<const char*, int> kLengths[] = {
      {"card-width", kCardWidth},  {"card-height", kCardHeight}, {"handle-x", kHandle.x},
      {"track-y", kHandle.y},      {"target-x", kTarget.x},      {"close-x", kCloseButton.x},
      {"close-y", kCloseButton.y},
  };
  std::string css = ":root {\n";
  for (const auto& [name, pixels] : kLengths)
    css += std::string("  --") + name + ": " + std::to_string(pixels) + "px;\n";
  return css + "}\n" + kStyleFile;
}

}  // namespace

const Bundle& bundle() {
  static const auto& bundle = *new Bundle(makeBundle("slider", kScriptFile, style()));
  return bundle;
}

const std::string& hostedPage() {
  static const auto& page = *new std::string(
      "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Verification</title>\n<style>\n" +
      style() + "</style>\n<script>\n" + kScriptFile + "</script>\n</head><body></body></html>\n");
  return page;
}

}  // namespace quorrin::standin::slider
