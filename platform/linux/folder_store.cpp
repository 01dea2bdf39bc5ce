#include "platform/linux/folder_store.h"

#include <glib.h>
#include <unistd.h>

#include "platform/linux/glib_owned.h"
#include "platform/time.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

/// A write goes to "<name>.value.XXXXXX" first, and is renamed once it is whole.
constexpr std::string_view kExtension = ".value";
/// A younger temporary file may be another process's write in progress.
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

}  // namespace

std::string escapedName(std::string_view name) {
  if (name.empty()) return {};
  const OwnedText escaped(
      g_uri_escape_bytes(reinterpret_cast<const guint8*>(name.data()), name.size(), nullptr));
  std::string text = escaped.get();
  return text.starts_with('.') ? text.replace(0, 1, "%2E") : text;
}

KeychainRead<Bytes> FolderStore::find(std::string_view name) const {
  char* contents = nullptr;
  gsize size = 0;
  GError* failure = nullptr;
  if (g_file_get_contents(fileFor(name).c_str(), &contents, &size, &failure)) {
    return {KeychainStatus::found, Bytes(OwnedText(contents).get(), size)};
  }
  const Owned<GError, g_error_free> error(failure);
  const bool isMissing = g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT);
  return {isMissing ? KeychainStatus::notFound : KeychainStatus::failed};
}

std::optional<Bytes> FolderStore::read(std::string_view name) const {
  auto stored = find(name);
  return stored.status == KeychainStatus::found ? std::optional(std::move(stored.value)) : std::nullopt;
}

bool FolderStore::write(std::string_view name, ByteView value) {
  constexpr auto kAtomicAndSynced =
      static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
  removeLeftovers();
  return g_mkdir_with_parents(folder_.c_str(), kOwnerOnlyFolder) == 0 &&
         g_file_set_contents_full(fileFor(name).c_str(), value.data(), std::ssize(value), kAtomicAndSynced,
                                  kOwnerOnlyFile, nullptr);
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
    const bool isTemporary = !nameOfValueIn(file) && nameOfValueIn(file.stem());
    std::error_code ignored;
    if (isTemporary && fs::last_write_time(file, ignored) < cutoff) fs::remove(file, ignored);
  }
}

}  // namespace quorrin
