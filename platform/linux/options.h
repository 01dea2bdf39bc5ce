#pragma once

#include <quorrin/linux.h>

#include <filesystem>

namespace quorrin {

/// The host's options, with the app's id and name filled in. The first call fixes them. Any thread.
const QuorrinHostOptions& hostOptions();

/// Empty when the system does not tell.
std::filesystem::path executablePath();

}  // namespace quorrin
