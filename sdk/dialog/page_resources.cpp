#include "sdk/dialog/page_resources.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "sdk/support/text.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

/// A bundle that the app ships goes before the one that came with the library.
std::optional<fs::path> resourceBundle(const ResourceFolders& folders) {
  const std::string plainName = "Quorrin.bundle";
  const std::string moduleName = folders.moduleName + "_" + folders.moduleName + ".bundle";
  const std::pair<fs::path, std::string> places[] = {
      {folders.app, plainName},  {folders.appPlugIns, plainName}, {folders.library, plainName},
      {folders.app, moduleName}, {folders.library, moduleName},
  };
  for (const auto& [folder, name] : places) {
    std::error_code ignored;
    // An unknown folder would turn into the working directory, which may be anyone's.
    if (!folder.empty() && fs::is_directory(folder / name, ignored)) return folder / name;
  }
  return std::nullopt;
}

std::optional<std::string> readText(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) return std::nullopt;

  std::string text(size, '\0');
  std::ifstream stream(file, std::ios::binary);
  if (!stream.read(text.data(), static_cast<std::streamsize>(size)) || !isValidUtf8(text)) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<PageResources> readPageResources(const ResourceFolders& folders) {
  const auto bundle = resourceBundle(folders);
  if (!bundle) return std::nullopt;
  auto html = readText(*bundle / "quorrin.html");
  if (!html) return std::nullopt;
  return PageResources{std::move(*html), readText(*bundle / "quorrin-loader.js")};
}

}  // namespace quorrin
