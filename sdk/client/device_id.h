#pragma once

#include <string>

#include "platform/storage.h"
#include "platform/time.h"

namespace quorrin {

/// The id that requests carry as "device_id": made once for each installation, and kept in `defaults`.
std::string legacyDeviceId(Store& defaults, WallTime now);

}  // namespace quorrin
