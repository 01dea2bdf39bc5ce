#pragma once

namespace quorrin {

/// Makes GIO's settings backend, unless it is made already. Call it on any thread of the SDK's before the
/// first default that may make settings as it is made, such as the proxy resolver.
///
/// GIO makes each of its defaults while it holds one lock, and the settings backend under a lock of its own,
/// taken before that one. GNOME's proxy resolver makes settings as it is made, so it takes the two the other
/// way round: a thread that made it first hung for good with the app's main thread, which made the backend as
/// GTK opened its display. With the backend made first, every thread takes them in the same order.
void makeSettingsBackendFirst();

}  // namespace quorrin
