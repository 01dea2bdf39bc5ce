#include "platform/linux/private_module.h"

#include <dlfcn.h>

#include <system_error>

#include "platform/linux/module_name.h"

namespace quorrin {

namespace fs = std::filesystem;

fs::path besideLibrary(const fs::path& path) {
  if (path.is_absolute()) return path;
  Dl_info library{};
  if (!dladdr(reinterpret_cast<void*>(&moduleName), &library) || !library.dli_fname) return {};
  std::error_code error;
  const fs::path self = fs::canonical(library.dli_fname, error);
  return error ? fs::path() : self.parent_path() / path;
}

PrivateModule openPrivateModule(const fs::path& file, const char* entry) {
  if (file.empty()) return {.failure = "The library cannot tell where it lies"};
  // Through GModule, which holds its lock while it loads: libsoup's constructor asks GModule about what is
  // loaded, while GTK on the main thread may hold GModule's lock and wait for the loader's.
  GModule* const handle = g_module_open(file.c_str(), G_MODULE_BIND_LOCAL);
  if (!handle) {
    const char* const why = g_module_error();
    return {.failure = why ? why : file.string() + " cannot be loaded"};
  }
  // What the module starts (threads, types, the state of its TLS libraries) outlives any unloading.
  g_module_make_resident(handle);
  gpointer found = nullptr;
  if (!g_module_symbol(handle, entry, &found) || !found) {
    return {.failure = file.string() + " is not one of this library's modules"};
  }
  return {.entry = found};
}

}  // namespace quorrin
