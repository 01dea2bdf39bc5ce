#pragma once

#include <cstdint>
#include <filesystem>

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier)

namespace quorrin {

/// A private X server, bare at first, and a user's hands and eyes on it. Main thread only.
class VirtualDisplay {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  struct Point {
    int x = 0;
    int y = 0;
  };

  /// The first call starts the server and points the environment at it, so make it before GTK starts and
  /// before any thread does. GTK cannot outlive its display: the server ends when the process does.
  static VirtualDisplay& shared();

  /// These two return once the program is at work.
  void startWindowManager();
  void startCompositor();

  void movePointer(Point to);
  void pressButton();
  void releaseButton();
  void click(Point at);
  /// Presses and releases the key with this X name, such as "a" or "Return".
  void typeKey(const char* name);
  /// On a bare display, asks the topmost window at a point to close, as a window manager would.
  void requestClose(Point at);

  /// As 0xRRGGBB.
  std::uint32_t pixel(Point at) const;
  void saveScreenshot(const std::filesystem::path& png) const;

 private:
  VirtualDisplay();

  _XDisplay* connection_;
};

}  // namespace quorrin
