#pragma once

#include <string>

#include "testing/temporary_folder.h"

namespace quorrin {

/// A GNOME desktop whose settings are this process's own: GIO reads them from a keyfile, which starts as
/// `keyfile`, and finds no proxy variable. Make it before GIO reads any setting, since GIO chooses its
/// settings' backend and its proxy resolver once.
class GnomeSettings {
 public:
  explicit GnomeSettings(const std::string& keyfile, const char* desktop = "GNOME");

 private:
  TemporaryFolder home_;
};

}  // namespace quorrin
