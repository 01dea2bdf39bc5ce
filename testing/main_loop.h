#pragma once

#include <chrono>
#include <functional>

namespace quorrin {

/// Plays the app's main loop, on the main thread, until `done` holds after one of its turns. False when
/// `limit` passes first; it is generous, so that only a real hang reaches it.
bool runMainLoopUntil(const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace quorrin
