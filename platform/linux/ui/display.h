#pragma once

namespace quorrin {

/// Whether there is a display to show windows on. Where the app has not started GTK, the first call tries
/// to, quietly and without touching the locale. Main thread only.
bool hasDisplay();

}  // namespace quorrin
