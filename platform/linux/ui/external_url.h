#pragma once

#include <string>

namespace quorrin {

/// Whether a page's link may go to the desktop's opener, which would as readily open a file or run a program.
bool isExternalUrl(const std::string& url);

/// Asks the desktop to open `url` if it is external, and does not wait.
void openExternalUrl(const std::string& url);

}  // namespace quorrin
