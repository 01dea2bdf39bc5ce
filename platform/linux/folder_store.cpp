#include "platform/linux/folder_store.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/glib_owned.h"
#include "platform/time.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".value";
/// A write goes to "<name>.value.partial-XXXXXX" first, and is renamed once it is whole. Only the store makes
/// such names, so one that is left is what a write that was killed left.
constexpr std::string_view kPartialWrite = ".partial-";
constexpr std::string_view kRandomPart = "XXXXXX";
/// A younger one may be another process's write in progress.
constexpr auto kLeftoverAge = 1min;

constexpr int kOwnerOnlyFolder = 0700;
constexpr int kOwnerOnlyFile = 0600;

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error); !error && entry != end(entry); entry.increment(error)) {
    files.push_back(entry->path());
  }
  return files;
}

std::optional<std::string> nameOfValueIn(const fs::path& file) {
  const std::string fileName = file.filename();
  if (!fileName.ends_with(kExtension)) return std::nullopt;

  const auto length = static_cast<gssize>(fileName.size() - kExtension.size());
  const Owned<GBytes, g_bytes_unref> name(g_uri_unescape_bytes(fileName.c_str(), length, nullptr, nullptr));
  if (!name) return std::nullopt;
  const auto* const text = static_cast<const char*>(g_bytes_get_data(name.get(), nullptr));
  return std::string(text, text + g_bytes_get_size(name.get()));
}

using enum KeychainStatus;

class FileDescriptor {
 public:
  explicit FileDescriptor(int number) : number_(number) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (number_ >= 0) close(number_);
  }

  int get() const { return number_; }

 private:
  int number_;
};

bool isValueFile(const struct stat& file) {
  return S_ISREG(file.st_mode) && file.st_size >= 0 &&
         static_cast<std::uint64_t>(file.st_size) <= kMaxStoredValueSize;
}

/// Everything up to the end, or nothing when that is more than the largest value.
std::optional<Bytes> readToTheEnd(int file, std::size_t expectedSize) {
  // One byte more than expected, so that a file that has grown since is seen to go on.
  Bytes content(std::min(expectedSize, kMaxStoredValueSize) + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == content.size()) {
      if (length > kMaxStoredValueSize) return std::nullopt;
      content.resize(std::min(2 * length, kMaxStoredValueSize + 1));
    }
    const ssize_t got = ::read(file, content.data() + length, content.size() - length);
    if (got == 0) break;
    if (got < 0 && errno != EINTR) return std::nullopt;
    if (got > 0) length += static_cast<std::size_t>(got);
  }
  content.resize(length);
  return content;
}

bool writeAll(int file, ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(file, bytes.data(), bytes.size());
    if (put < 0 && errno != EINTR) return false;
    if (put > 0) bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

/// Readers in any process see the old value or the new one, never a part, and never lose both.
bool writeWhole(const fs::path& file, ByteView value) {
  std::string partial = file.string().append(kPartialWrite).append(kRandomPart);
  bool isWhole = false;
  {
    const FileDescriptor written(g_mkstemp_full(partial.data(), O_WRONLY | O_CLOEXEC, kOwnerOnlyFile));
    if (written.get() < 0) return false;
    isWhole = writeAll(written.get(), value) && fsync(written.get()) == 0;
  }
  isWhole = isWhole && rename(partial.c_str(), file.c_str()) == 0;
  if (!isWhole) unlink(partial.c_str());
  return isWhole;
}

bool isPartialWrite(const fs::path& file) {
  const std::string fileName = file.filename();
  const auto mark = fileName.rfind(kPartialWrite);
  return mark != std::string::npos && fileName.size() == mark + kPartialWrite.size() + kRandomPart.size() &&
         nameOfValueIn(fileName.substr(0, mark));
}

}  // namespace

std::string escapedName(std::string_view name) {
  if (name.empty()) return {};
  const OwnedText escaped(
      g_uri_escape_bytes(reinterpret_cast<const guint8*>(name.data()), name.size(), nullptr));
  std::string text = escaped.get();
  return text.starts_with('.') ? text.replace(0, 1, "%2E") : text;
}

/// Whatever else stands in a value's place reads as damaged: a FIFO would hold the reader in `open` until
/// someone writes to it, a device would never end, and neither may be touched.
KeychainRead<Bytes> FolderStore::find(std::string_view name) const {
  const fs::path path = fileFor(name);
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return {errno == ENOENT ? notFound : failed};
  if (!isValueFile(file)) return {failed};

  // It may have been swapped since, for anything: no waiting for a writer, and a second look.
  const FileDescriptor opened(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (opened.get() < 0) return {errno == ENOENT ? notFound : failed};
  if (fstat(opened.get(), &file) != 0 || !isValueFile(file)) return {failed};

  auto content = readToTheEnd(opened.get(), static_cast<std::size_t>(file.st_size));
  if (!content) return {failed};
  return {found, std::move(*content)};
}

std::optional<Bytes> FolderStore::read(std::string_view name) const {
  auto stored = find(name);
  return stored.status == KeychainStatus::found ? std::optional(std::move(stored.value)) : std::nullopt;
}

bool FolderStore::write(std::string_view name, ByteView value) {
  if (value.size() > kMaxStoredValueSize) return false;
  removeLeftovers();
  return g_mkdir_with_parents(folder_.c_str(), kOwnerOnlyFolder) == 0 && writeWhole(fileFor(name), value);
}

void FolderStore::remove(std::string_view name) { unlink(fileFor(name).c_str()); }

std::vector<std::string> FolderStore::names() const {
  std::vector<std::string> names;
  for (const auto& file : filesIn(folder_)) {
    if (auto name = nameOfValueIn(file)) names.push_back(std::move(*name));
  }
  return names;
}

fs::path FolderStore::fileFor(std::string_view name) const {
  return folder_ / escapedName(name).append(kExtension);
}

void FolderStore::removeLeftovers() const {
  const auto cutoff = fs::file_time_type::clock::now() - kLeftoverAge;
  for (const auto& file : filesIn(folder_)) {
    std::error_code ignored;
    if (isPartialWrite(file) && fs::last_write_time(file, ignored) < cutoff) fs::remove(file, ignored);
  }
}

}  // namespace quorrin
