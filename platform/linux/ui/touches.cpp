#include "platform/linux/ui/touches.h"

namespace quorrin {
namespace {

bool isPressed(const GdkEvent* event) {
  constexpr guint kAnyButton = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE: return true;
    case GDK_MOTION_NOTIFY: return (event->motion.state & kAnyButton) != 0;
    default: return false;
  }
}

Touch::Type typeOf(GdkDevice* device) {
  if (!device) return Touch::Type::other;
  switch (gdk_device_get_source(device)) {
    case GDK_SOURCE_TOUCHSCREEN: return Touch::Type::direct;
    case GDK_SOURCE_PEN:
    case GDK_SOURCE_ERASER: return Touch::Type::stylus;
    case GDK_SOURCE_CURSOR:
    case GDK_SOURCE_MOUSE:
    case GDK_SOURCE_TOUCHPAD:
    case GDK_SOURCE_TRACKPOINT: return Touch::Type::indirectPointer;
    default: return Touch::Type::other;
  }
}

}  // namespace

std::optional<Touch> touchOf(const GdkEvent* event) {
  if (!isPressed(event)) return std::nullopt;
  Touch touch{.type = typeOf(gdk_event_get_source_device(event))};
  // GDK scales pressure to 1, and knows nothing of a touch's size.
  if (gdk_event_get_axis(event, GDK_AXIS_PRESSURE, &touch.force)) touch.maximumForce = 1;
  return touch;
}

}  // namespace quorrin
