#pragma once

#include <string>

#include "platform/host.h"

namespace quorrin {

/// The User-Agent of every request that the SDK makes: the app and the system, then the SDK itself.
std::string userAgent(const Host& host);

}  // namespace quorrin
