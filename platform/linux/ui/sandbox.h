#pragma once

namespace quorrin {

/// Whether WebKit can confine its web processes here. Told to where it cannot, as in a container without
/// user namespaces, WebKit aborts the app. Blocks for a few milliseconds.
bool canSandboxWebProcesses();

}  // namespace quorrin
