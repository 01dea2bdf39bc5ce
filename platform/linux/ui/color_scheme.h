#pragma once

namespace quorrin {

/// Whether the desktop asks apps for a dark style, which leaves the GTK 3 theme as it is. The settings portal
/// decides wherever one answers, as inside a sandbox it is the only one that can tell; GNOME's own setting
/// decides where none does. Waits for the portal for a short while at most. Main thread only.
bool desktopPrefersDark();

}  // namespace quorrin
