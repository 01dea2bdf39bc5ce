#include "platform/host.h"

#include <dlfcn.h>
#include <glib.h>
#include <sys/utsname.h>
#include <syslog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/linux/glib_owned.h"
#include "platform/linux/machine_files.h"
#include "platform/linux/module_name.h"
#include "platform/linux/options.h"
#include "platform/linux/valid_utf8.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

SystemIdentity readSystemIdentity() {
  utsname names{};
  uname(&names);
  return {.version = MachineFiles().systemVersion(),
          .kernelRelease = validUtf8(names.release),
          .machine = validUtf8(names.machine)};
}

/// Found from the library's own file, so that an installed tree can be moved.
fs::path libraryDataFolder() {
  Dl_info library{};
  if (!dladdr(reinterpret_cast<void*>(&moduleName), &library) || !library.dli_fname) return {};
  std::error_code error;
  const fs::path file = fs::canonical(library.dli_fname, error);
  return error ? fs::path() : file.parent_path() / "quorrin";
}

std::string readMachineId() {
  std::string id;
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (std::ifstream(path) >> id && id != "uninitialized") return id;
  }
  return {};
}

/// A keyed hash of the app's id under the machine id, which therefore never leaves the machine.
std::optional<std::string> deriveVendorId(const std::string& appId) {
  const std::string key = readMachineId();
  if (key.empty()) return std::nullopt;

  const std::string subject = "quorrin-vendor-id|" + appId;
  const OwnedText digest(g_compute_hmac_for_string(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(key.data()), key.size(), subject.c_str(), -1));
  std::string uuid = OwnedText(g_ascii_strup(digest.get(), 32)).get();
  for (const std::size_t dash : {8, 13, 18, 23}) uuid.insert(dash, "-");
  return uuid;
}

/// "pt_BR.UTF-8@euro" as the tag "pt-BR". The C locale names no language.
std::optional<std::string> languageTag(std::string locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::ranges::replace(locale, '_', '-');
  return locale;
}

/// The tags of a list of locales joined by colons, leaving out those that name no language.
std::vector<std::string> languageTags(const std::string& locales) {
  std::vector<std::string> tags;
  std::istringstream list(locales);
  for (std::string locale; std::getline(list, locale, ':');) {
    if (auto tag = languageTag(locale)) tags.push_back(std::move(*tag));
  }
  return tags;
}

class LinuxHost final : public Host {
 public:
  AppIdentity app() const override { return app_; }
  SystemIdentity system() const override { return system_; }

  ResourceFolders resourceFolders() const override {
    static const auto& library = *new fs::path(libraryDataFolder());
    const fs::path app = executablePath().parent_path();
    return {.app = app,
            .appPlugIns = app.empty() ? app : app / "PlugIns",
            .library = library,
            .moduleName = moduleName()};
  }

  /// As gettext reads them. The first of the locale's variables that is set names the locale, and the list
  /// of languages comes before it, except in the C locale: its messages are the program's own, whatever
  /// the list says. A list that names no language, such as "C", leaves the choice to the locale.
  std::vector<std::string> preferredLanguages() const override {
    const std::string locale = messagesLocale();
    if (locale == "C" || locale == "POSIX") return {};
    if (auto tags = languageTags(environment("LANGUAGE").value_or("")); !tags.empty()) return tags;
    return languageTags(locale);
  }

  std::optional<std::string> environment(const char* name) const override {
    const char* const value = std::getenv(name);
    return value && *value ? std::optional(validUtf8(value)) : std::nullopt;
  }

  std::optional<std::string> vendorId() const override {
    static const auto& id = *new std::optional<std::string>(deriveVendorId(app_.id));
    return id;
  }

  void print(std::string_view line) override {
    const std::string text = std::string(line) + '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  void systemLog(std::string_view line) override {
    // Like the app's other diagnostics, the line also shows on its terminal.
    const std::string text(line);
    syslog(LOG_USER | LOG_INFO, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
  }

 private:
  /// The locale of messages, or "C" when no variable names one. "C.UTF-8" is a locale of its own.
  std::string messagesLocale() const {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      if (auto locale = environment(variable)) return std::move(*locale);
    }
    return "C";
  }

  const AppIdentity app_{validUtf8(hostOptions().appId), validUtf8(hostOptions().appName),
                         validUtf8(hostOptions().appVersion), validUtf8(hostOptions().appBuild)};
  const SystemIdentity system_ = readSystemIdentity();
};

}  // namespace

Host& systemHost() {
  static auto& host = *new LinuxHost;
  return host;
}

}  // namespace quorrin
