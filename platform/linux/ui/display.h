#pragma once

// GTK is the app's to start: whoever calls gtk_init first decides the process's locale and what GTK makes of
// its command line, and an app may do so long after it has set the SDK up. So the SDK looks at GTK only
// once a display is open, and starts it itself only for a dialog that an app without GTK opens. Main thread
// only.

namespace quorrin {

/// Whether a display is open, the app's or a dialog's. It never starts GTK.
bool hasDisplay();

/// Whether a display may yet open: GTK can run in this process, and the environment names a display.
bool mayHaveDisplay();

/// For a dialog: starts GTK where nobody has, as for an app that starts it without arguments, except that
/// the locale stays as the app set it. Whether a display is open.
bool openDisplay();

}  // namespace quorrin
