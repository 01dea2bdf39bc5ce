#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "platform/touch.h"

namespace quorrin {

/// What `event` tells of a finger, a stylus or the pointer, if it is a press or a move while pressed.
std::optional<Touch> touchOf(const GdkEvent* event);

}  // namespace quorrin
