#pragma once

#include <filesystem>

namespace quorrin {

/// Where the SDK keeps all that it stores for this app: the host's state directory when it names one, else
/// the app's own folder in the XDG data folder. It may not exist yet. Any thread.
std::filesystem::path stateFolder();

}  // namespace quorrin
