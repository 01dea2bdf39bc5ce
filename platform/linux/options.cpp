/*
 * Holds one set of host options for the whole process. setHostOptions checks a complete set and
 * stores it only if it finds no fault; the first call of hostOptions fills in missing names and
 * shuts out later changes. Both work on the same Settings object under its mutex, and refusals go
 * to stderr.
 */
#include "platform/linux/options.h"

#include <gio/gio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/linux/glib_owned.h"
#include "platform/linux/owned.h"
#include "platform/linux/system_proxy.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

/// Far more than any certificate, and little enough to read at once.
constexpr std::streamsize kMaxCertificateBytes = 1 << 20;
constexpr mode_t kOwnerOnlyFolder = 0700;

struct Settings {
  std::mutex mutex;
  QuorrinHostOptions options;
  bool fixed = false;
};

Settings& settings() {
  // Allocated once and never destroyed, so code that runs during exit can still read the options.
  static auto& instance = *new Settings;
  return instance;
}

/// The app may change its working directory later.
void makeAbsolute(std::string& path) {
  std::error_code error;
  if (const auto absolute = fs::absolute(path, error); !error) path = absolute;
}

std::string quoted(const std::string& path) {
  return "\"" + std::string(OwnedText(g_strescape(path.c_str(), nullptr)).get()) + "\"";
}

std::optional<std::string> certificateFault(const std::string& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return "is missing";
  if (error) return "cannot be read";
  if (!fs::is_regular_file(status)) return "is not a file";

  std::ifstream file(path, std::ios::binary);
  std::string text(kMaxCertificateBytes, '\0');
  file.read(text.data(), kMaxCertificateBytes);
  // A file shorter than the buffer ends with both eof and fail set, which is the normal case:
  // 2,000 bytes give a gcount of 2,000. Fail without eof means that the file did not open.
  if (file.bad() || (!file.eof() && !file)) return "cannot be read";
  text.resize(file.gcount());

  const Owned<BIO, BIO_free> memory(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  const Owned<X509, X509_free> certificate(PEM_read_bio_X509(memory.get(), nullptr, nullptr, nullptr));
  // A failed parse leaves its errors in this thread's queue, where they could be taken for those
  // of a later OpenSSL call.
  ERR_clear_error();
  if (!certificate) return "is not a PEM certificate";
  return std::nullopt;
}

/// Makes the folder, and its parents, where they are missing.
std::optional<std::string> stateDirectoryFault(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), kOwnerOnlyFolder) != 0) {
    return std::string("cannot be made: ") + g_strerror(errno);
  }
  struct stat folder {};
  if (stat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return "is not a folder";
  if (folder.st_uid != geteuid()) return "belongs to another user";
  // Mode 0755 leaves 0055 after the masks and is narrowed to 0700; 0700 leaves nothing and needs
  // no chmod. Missing owner bits, as in 0500, are not added here but left to the access check
  // below.
  if ((folder.st_mode & ~S_IFMT & ~kOwnerOnlyFolder) != 0 && chmod(path.c_str(), kOwnerOnlyFolder) != 0) {
    return std::string("cannot be made owner-only: ") + g_strerror(errno);
  }
  if (access(path.c_str(), R_OK | W_OK | X_OK) != 0) return "cannot be written";
  return std::nullopt;
}

/// One line that names the option and says what is wrong with it. Those that can be checked without
/// touching the disk come first.
std::optional<std::string> faultIn(const QuorrinHostOptions& options) {
  // The URL itself may hold a password.
  if (const auto fault = options.proxy.empty() ? std::nullopt : proxyUrlFault(options.proxy)) {
    return "proxy " + *fault;
  }
  if (const auto& path = options.trustedCertificate; !path.empty()) {
    if (const auto fault = certificateFault(path)) return "trustedCertificate " + quoted(path) + " " + *fault;
  }
  // Last, because this check can create the folder or change its mode; a bad proxy or certificate
  // is refused before that.
  if (const auto& path = options.stateDirectory; !path.empty()) {
    if (const auto fault = stateDirectoryFault(path)) return "stateDirectory " + quoted(path) + " " + *fault;
  }
  return std::nullopt;
}

// An empty app id becomes the GApplication's id, or else the executable's file name. The
// GApplication counts only if it is already the default at the first call of hostOptions.
void fillDefaults(QuorrinHostOptions& options) {
  const std::string executable = executablePath().filename();
  GApplication* const application = g_application_get_default();
  const char* const applicationId = application ? g_application_get_application_id(application) : nullptr;

  if (options.appId.empty()) options.appId = applicationId ? applicationId : executable;
  if (options.appName.empty()) options.appName = executable;
}

}  // namespace

bool setHostOptions(QuorrinHostOptions options) noexcept {
  try {
    const std::lock_guard lock(settings().mutex);
    if (settings().fixed) {
      std::fputs("Quorrin: setHostOptions refused: the SDK has been used, and its options are fixed\n",
                 stderr);
      return false;
    }
    for (std::string* path : {&options.stateDirectory, &options.trustedCertificate}) makeAbsolute(*path);
    if (const auto fault = faultIn(options)) {
      std::fprintf(stderr, "Quorrin: setHostOptions refused: %s\n", fault->c_str());
      return false;
    }
    // Replaces the whole earlier set: options left empty now do not keep their former values.
    settings().options = std::move(options);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

const QuorrinHostOptions& hostOptions() {
  const std::lock_guard lock(settings().mutex);
  // The old flag comes back from the exchange, so the defaults are filled in once. The reference
  // outlives the lock, which works because nothing changes the options after this.
  if (!std::exchange(settings().fixed, true)) fillDefaults(settings().options);
  return settings().options;
}

std::filesystem::path executablePath() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

}  // namespace quorrin
