#include "native/device_record.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <span>

#include "native/heap.h"
#include "native/text.h"

namespace quorrin::native {
namespace {

// The names that the service knows this SDK by; they do not follow the machine.
constexpr char kPlatform[] = "ios";
constexpr char kArch[] = "x86_64";

/// Escaping stops when less than this is left of a text's limit.
constexpr size_t kEscapeReserve = 7;
constexpr size_t kMaxNicsSize = 4096;
constexpr size_t kNicsReserve = 256;

/// A field's text, even if the caller filled it to the last byte.
std::string_view text_of(std::span<const char> field) {
  return {field.data(), strnlen(field.data(), field.size())};
}

void json_escape_into(std::string_view text, std::string& out, size_t limit) {
  constexpr std::string_view kEscapedBytes = "\t\n\r\"\\";
  constexpr std::string_view kEscapeLetters = "tnr\"\\";
  const size_t end = out.size() + limit;
  for (char c : text) {
    if (const size_t escape = kEscapedBytes.find(c); escape != std::string_view::npos) {
      out += {'\\', kEscapeLetters[escape]};
    } else {
      out += c;
    }
    if (out.size() + kEscapeReserve > end) break;
  }
}

/// Writes a JSON object, member by member.
class ObjectWriter {
 public:
  ObjectWriter& raw(std::string_view key, std::string_view json) {
    append_to_list(members_, concat("\"", key, "\":", json));
    return *this;
  }

  ObjectWriter& number(std::string_view key, auto value) { return raw(key, std::to_string(value)); }

  ObjectWriter& text(std::string_view key, std::span<const char> field, size_t limit) {
    std::string escaped;
    json_escape_into(text_of(field), escaped, limit);
    return raw(key, concat("\"", escaped, "\""));
  }

  std::string json() const { return concat("{", members_, "}"); }

 private:
  std::string members_;
};

std::string nic_json(const quorrin_nic_info& nic) {
  return ObjectWriter()
      .text("name", nic.name, 64)
      .text("mac", nic.mac, 32)
      .text("ipv4", nic.ipv4, 32)
      .text("ipv6", nic.ipv6, 96)
      .raw("wireless", nic.wireless ? "true" : "false")
      .json();
}

/// The interfaces in use, as many as fit whole, with a NUL, while more than `kNicsReserve` bytes are left.
std::string nics_json(const quorrin_device_info& info) {
  const auto count = std::clamp<ptrdiff_t>(info.nicCount, 0, std::ssize(info.nics));
  std::string array = "[";
  for (const quorrin_nic_info& nic : std::span(info.nics, count)) {
    const std::string entry = concat(array.size() > 1 ? "," : "", nic_json(nic));
    const size_t left = kMaxNicsSize - array.size();
    if (left <= kNicsReserve || entry.size() >= left) break;
    array += entry;
  }
  return array + "]";
}

std::string device_json(const quorrin_device_info& info) {
  return ObjectWriter()
      .text("platform", info.platform, 64)
      .text("arch", info.arch, 64)
      .text("hostname", info.hostname, 512)
      .text("username", info.username, 512)
      .text("cpuModel", info.cpuModel, 512)
      .number("cpuCores", info.cpuCores)
      .number("totalMemory", info.totalMemory)
      .number("totalDisk", info.totalDisk)
      .number("freeDisk", info.freeDisk)
      .text("machineId", info.machineId, 512)
      .text("macAddresses", info.macAddresses, 1024)
      .text("diskSerial", info.diskSerial, 512)
      .text("localIp", info.localIp, 128)
      .text("ssid", info.ssid, 256)
      .text("gpuModel", info.gpuModel, 512)
      .number("screenCount", info.screenCount)
      .text("screenInfo", info.screenInfo, 1024)
      .raw("nics", nics_json(info))
      .number("envFlags", info.envFlags)
      .json();
}

}  // namespace

std::string fingerprint_json(const quorrin_device_info& info) {
  char fingerprint[65];
  quorrin_generate_fingerprint(&info, fingerprint);
  return concat(R"({"success":true,"fingerprint":")", fingerprint, R"(","deviceInfo":)", device_json(info),
                "}");
}

}  // namespace quorrin::native

using namespace quorrin::native;

void quorrin_collect_device_info(quorrin_device_info* info) {
  if (!info) return;
  std::memset(info, 0, sizeof(*info));
  quorrin_utf8_copy_capped(info->platform, sizeof(info->platform), kPlatform);
  quorrin_utf8_copy_capped(info->arch, sizeof(info->arch), kArch);
}

void quorrin_generate_fingerprint(const quorrin_device_info* info, char hex[65]) {
  if (!info) return;
  // The precisions are the fields' sizes: with them the text always fits, even if a field lacks its NUL.
  char text[2048];
  const int length =
      std::snprintf(text, sizeof(text), "%.32s|%.32s|%.256s|%.256s|%" PRId32 "|%" PRIu64 "|%.512s|%.256s",
                    info->platform, info->arch, info->machineId, info->cpuModel, info->cpuCores,
                    info->totalMemory, info->macAddresses, info->diskSerial);
  quorrin_sha256_hex(text, length, hex);
}

char* quorrin_get_fingerprint_json() try {
  quorrin_device_info info;
  quorrin_collect_device_info(&info);
  return dup_text(fingerprint_json(info));
} catch (const std::bad_alloc&) {
  return nullptr;
}
