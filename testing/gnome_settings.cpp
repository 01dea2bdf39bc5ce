/*
 * Writes the keyfile into a temporary folder, then changes this process's environment so that GIO
 * finds it there and sees no proxy variables.
 */
#include "testing/gnome_settings.h"

#include <cstdlib>
#include <fstream>

namespace quorrin {

GnomeSettings::GnomeSettings(const std::string& keyfile, const char* desktop) {
  std::filesystem::create_directories(home_.path() / "glib-2.0/settings");
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // environment points to it.
  std::ofstream(home_.path() / "glib-2.0/settings/keyfile") << keyfile;
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "no_proxy"}) {
    unsetenv(name);
  }
  setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
  setenv("XDG_CURRENT_DESKTOP", desktop, 1);
  setenv("GSETTINGS_BACKEND", "keyfile", 1);
}

}  // namespace quorrin
