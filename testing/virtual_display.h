#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quorrin {

/// A private display server, bare at first, and a user's hands and eyes on it. Main thread only.
class VirtualDisplay {
 public:
  enum class Kind {
    /// Xvfb. Pixels by XGetImage, input by XTest.
    x11,
    /// weston, on its X11 backend inside a private Xvfb: its headless backend has no seat.
    weston,
    /// GNOME's mutter, headless. Pixels and input through its screen cast and remote desktop.
    mutter,
  };

  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  struct Point {
    int x = 0;
    int y = 0;
  };

  struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };

  /// The first call starts a server of this kind, waits until it is at work, and points the environment at
  /// it, so make it before GTK starts and before any thread does. GTK cannot outlive its display: the server
  /// ends when the process does. A process has one display: a later call for another kind throws.
  static VirtualDisplay& start(Kind kind);
  /// The display that was started, or else a new X server.
  static VirtualDisplay& shared();

  virtual ~VirtualDisplay() = default;

  Kind kind() const { return kind_; }
  /// A Wayland client cannot tell where its windows lie, nor place them.
  bool isWayland() const { return kind_ != Kind::x11; }

  /// These two are for an X server only, and return once the program is at work.
  virtual void startWindowManager();
  virtual void startCompositor();

  virtual void movePointer(Point to) = 0;
  virtual void pressButton() = 0;
  virtual void releaseButton() = 0;
  void click(Point at);
  /// Presses and releases the key with this X name, such as "a" or "Return".
  virtual void typeKey(const char* name) = 0;
  /// Asks a window to close, as the user can through the desktop. On a bare X server, the topmost window at
  /// the point; on mutter, the window that has the keyboard, by its key binding. weston has no such binding.
  virtual void requestClose(Point at) = 0;

  /// As 0xRRGGBB.
  std::uint32_t pixel(Point at) const;
  /// The smallest area that holds every pixel of exactly this colour, if any.
  std::optional<Area> find(std::uint32_t color) const;
  void saveScreenshot(const std::filesystem::path& png) const;

 protected:
  explicit VirtualDisplay(Kind kind) : kind_(kind) {}

  /// The pixels of an area inside the screen as 0x..RRGGBB, row by row.
  virtual std::vector<std::uint32_t> picture(Area area) const = 0;

 private:
  Kind kind_;
};

}  // namespace quorrin
