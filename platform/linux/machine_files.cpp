#include "platform/linux/machine_files.h"

#include <glib.h>
#include <net/if_arp.h>
#include <net/route.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "platform/linux/glib_owned.h"
#include "platform/linux/valid_utf8.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

/// Trimmed and valid. Nothing when that leaves nothing.
std::optional<std::string> cleanText(const std::string& text) {
  std::string clean = validUtf8(text);
  clean = g_strstrip(clean.data());
  return clean.empty() ? std::nullopt : std::optional(clean);
}

std::optional<std::string> firstLine(const fs::path& file) {
  std::string line;
  std::getline(std::ifstream(file), line);
  return cleanText(line);
}

/// In lower case, with every run of other characters than ASCII letters and digits as one blank:
/// "O.E.M." is "o e m". Bytes beyond ASCII stay as they are.
std::string words(std::string_view text) {
  std::string result;
  for (const char c : text) {
    const bool isWordPart = g_ascii_isalnum(c) || static_cast<unsigned char>(c) >= 0x80;
    if (isWordPart) {
      result += g_ascii_tolower(c);
    } else if (!result.empty() && result.back() != ' ') {
      result += ' ';
    }
  }
  if (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

/// What firmware holds where its maker put no name: the fields of a template, as words.
constexpr std::array<std::string_view, 5> kTemplateWords{"o e m", "oem", "product name", "to be filled",
                                                         "default string"};
/// Whole names that say nothing, as words.
constexpr std::array<std::string_view, 12> kNamesOfNothing{
    "none",          "n a",         "na",        "unknown", "not applicable", "not specified",
    "not available", "not defined", "undefined", "invalid", "all series",     "system name"};

bool containsWords(const std::string& text, std::string_view phrase) {
  const std::string padded = ' ' + text + ' ';
  return padded.find(' ' + std::string(phrase) + ' ') != std::string::npos;
}

/// "Type1ProductConfigId", "Type2 - Board Product Name1": the labels of the firmware's own tables.
bool isTableLabel(std::string_view text) {
  if (!text.starts_with("type")) return false;
  text.remove_prefix(4);
  if (text.starts_with(' ')) text.remove_prefix(1);
  return !text.empty() && g_ascii_isdigit(text.front());
}

bool isPlaceholder(std::string_view name) {
  const std::string text = words(name);
  // Without a letter: a serial of zeros, or a lone dash.
  const bool hasLetters = std::ranges::any_of(text, [](char c) { return !g_ascii_isdigit(c) && c != ' '; });
  if (!hasLetters || isTableLabel(text)) return true;
  const auto isIn = [&](std::string_view phrase) { return containsWords(text, phrase); };
  return std::ranges::any_of(kTemplateWords, isIn) ||
         std::ranges::find(kNamesOfNothing, text) != kNamesOfNothing.end();
}

/// A name from the firmware's tables.
std::optional<std::string> firmwareName(const fs::path& file) {
  auto name = firstLine(file);
  return name && !isPlaceholder(*name) ? name : std::nullopt;
}

/// What follows `label` on the first line that begins with it.
std::optional<std::string> labelled(const fs::path& file, std::string_view label) {
  std::ifstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(label)) return cleanText(line.substr(label.size()));
  }
  return std::nullopt;
}

std::optional<unsigned> number(std::string_view text, int base = 10) {
  unsigned value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value, base).ec != std::errc()) {
    return std::nullopt;
  }
  return value;
}

std::optional<unsigned> numberIn(const fs::path& file) { return number(firstLine(file).value_or("")); }

std::vector<fs::path> sortedEntries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
    entries.push_back(entry->path());
  }
  std::ranges::sort(entries);
  return entries;
}

/// In the list, a vendor's line ("8086  Name") is followed by those of its devices ("\t9a49  Name").
std::optional<std::string> pciDeviceName(const fs::path& list, const std::string& vendor,
                                         const std::string& device) {
  const std::string devicePrefix = '\t' + device;
  std::ifstream lines(list);
  bool isInVendor = false;
  for (std::string line; std::getline(lines, line);) {
    if (isInVendor && line.starts_with(devicePrefix)) return cleanText(line.substr(devicePrefix.size()));
    if (!line.starts_with('\t') && !line.starts_with('#')) isInVendor = line.starts_with(vendor);
  }
  return std::nullopt;
}

/// A value of the distribution's release file, which is written like a shell's assignments. Only the first
/// file that exists counts.
std::optional<std::string> releaseValue(const fs::path& root, std::string_view key) {
  const std::string prefix = std::string(key) + '=';
  for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
    std::ifstream lines(root / file);
    if (!lines) continue;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(prefix)) continue;
      const OwnedText value(g_shell_unquote(line.c_str() + prefix.size(), nullptr));
      return value ? cleanText(value.get()) : std::nullopt;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

/// One to three decimal numbers joined by points; nothing for any other text, such as "rolling".
std::optional<SystemVersion> versionOf(std::string_view text) {
  std::array<int, 3> numbers{};
  for (int& number : numbers) {
    const std::string_view part = text.substr(0, text.find('.'));
    const char* const end = part.data() + part.size();
    if (part.empty() || !g_ascii_isdigit(part.front())) return std::nullopt;
    if (const auto read = std::from_chars(part.data(), end, number);
        read.ec != std::errc() || read.ptr != end) {
      return std::nullopt;
    }
    if (part.size() == text.size()) return SystemVersion{numbers[0], numbers[1], numbers[2]};
    text.remove_prefix(part.size() + 1);
  }
  return std::nullopt;
}

Battery::State batteryState(const std::optional<std::string>& status) {
  if (status == "Discharging") return Battery::State::unplugged;
  if (status == "Charging") return Battery::State::charging;
  // "Not charging" is a battery on mains that has reached its charge limit.
  if (status == "Full" || status == "Not charging") return Battery::State::full;
  return Battery::State::unknown;
}

/// One of the kernel's routing tables, and which of its columns holds what.
struct RouteTable {
  const char* file;
  std::size_t interface;
  /// Zero for a default route, whether the column is a mask or a length.
  std::size_t prefix;
  std::size_t flags;
  std::size_t metric;
  int metricBase;
};

constexpr std::size_t kRouteColumns = 10;
constexpr std::array<RouteTable, 2> kRouteTables{{
    {.file = "proc/net/route", .interface = 0, .prefix = 7, .flags = 3, .metric = 6, .metricBase = 10},
    {.file = "proc/net/ipv6_route", .interface = 9, .prefix = 1, .flags = 8, .metric = 5, .metricBase = 16},
}};

std::optional<std::string> defaultRouteInterface(const fs::path& root, const RouteTable& table) {
  std::map<unsigned, std::string> byMetric;
  std::ifstream lines(root / table.file);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    const std::vector<std::string> columns{std::istream_iterator<std::string>(words), {}};
    if (columns.size() < kRouteColumns || number(columns[table.prefix], 16) != 0U) continue;
    if ((number(columns[table.flags], 16).value_or(0) & (RTF_UP | RTF_REJECT)) != RTF_UP) continue;
    byMetric.emplace(number(columns[table.metric], table.metricBase).value_or(0), columns[table.interface]);
  }
  return byMetric.empty() ? std::nullopt : std::optional(byMetric.begin()->second);
}

}  // namespace

std::optional<std::string> MachineFiles::model() const {
  if (auto name = firmwareName(root_ / "sys/class/dmi/id/product_name")) return name;
  return firstLine(root_ / "sys/firmware/devicetree/base/model");
}

std::optional<std::string> MachineFiles::board() const {
  return firmwareName(root_ / "sys/class/dmi/id/board_name");
}

std::optional<std::string> MachineFiles::processor() const {
  return labelled(root_ / "proc/cpuinfo", "model name\t:");
}

std::optional<std::string> MachineFiles::gpuName() const {
  for (const fs::path& card : sortedEntries(root_ / "sys/class/drm")) {
    const auto vendor = firstLine(card / "device/vendor");
    const auto device = firstLine(card / "device/device");
    if (!vendor || !device || !vendor->starts_with("0x") || !device->starts_with("0x")) continue;
    for (const char* list : {"usr/share/hwdata/pci.ids", "usr/share/misc/pci.ids"}) {
      if (auto name = pciDeviceName(root_ / list, vendor->substr(2), device->substr(2))) return name;
    }
  }
  return std::nullopt;
}

std::optional<Battery> MachineFiles::battery() const {
  for (const fs::path& supply : sortedEntries(root_ / "sys/class/power_supply")) {
    if (firstLine(supply / "type") != "Battery" || firstLine(supply / "scope") == "Device") continue;
    if (numberIn(supply / "present") == 0U) continue;
    const auto capacity = numberIn(supply / "capacity");
    return Battery{.state = batteryState(firstLine(supply / "status")),
                   .level = capacity ? std::optional(*capacity / 100.0) : std::nullopt};
  }
  return std::nullopt;
}

std::optional<std::string> MachineFiles::timeZone() const {
  std::error_code error;
  const fs::path target = fs::read_symlink(root_ / "etc/localtime", error);
  return error ? firstLine(root_ / "etc/timezone") : cleanText(zoneName(target.native()));
}

std::optional<SystemVersion> MachineFiles::systemVersion() const {
  // Without a version of its own (a rolling or a testing release), a distribution has no number to give:
  // the kernel's release is another thing.
  const auto id = releaseValue(root_, "VERSION_ID");
  return id ? versionOf(*id) : std::nullopt;
}

bool MachineFiles::isWireless(std::string_view interface) const {
  std::error_code error;
  return fs::exists(root_ / "sys/class/net" / interface / "phy80211", error);
}

void MachineFiles::markDefaultRoutes(NetworkPath& path) const {
  for (const RouteTable& table : kRouteTables) {
    const auto interface = defaultRouteInterface(root_, table);
    if (!interface) continue;
    const fs::path folder = root_ / "sys/class/net" / *interface;
    if (isWireless(*interface)) {
      path.wifi = true;
    } else if (labelled(folder / "uevent", "DEVTYPE=") == "wwan") {
      path.cellular = true;
    } else if (numberIn(folder / "type") == unsigned{ARPHRD_ETHER}) {
      path.ethernet = true;
    } else {
      path.other = true;
    }
  }
}

std::string zoneName(std::string_view nameOrPath) {
  constexpr std::string_view kFolder = "zoneinfo/";
  if (nameOrPath.starts_with(':')) nameOrPath.remove_prefix(1);
  const std::size_t folder = nameOrPath.rfind(kFolder);
  if (folder != std::string_view::npos) nameOrPath.remove_prefix(folder + kFolder.size());
  // Any other path names no zone, and may well name the user.
  return nameOrPath.starts_with('/') ? std::string() : std::string(nameOrPath);
}

}  // namespace quorrin
