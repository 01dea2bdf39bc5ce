#pragma once

namespace quorrin {

/// Whether WebKit can confine its web processes here. Told to where it cannot, as in a container without
/// user namespaces, WebKit aborts the app. The first call blocks while it finds out. Any thread.
bool canSandboxWebProcesses();

}  // namespace quorrin
