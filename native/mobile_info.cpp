#include "native/mobile_info.h"

#include <quorrin/native.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "native/heap.h"
#include "native/json_scan.h"
#include "native/text.h"

namespace quorrin::native {
namespace {

constexpr double kBytesPerGb = 1 << 30;
constexpr uint32_t kCommonMemorySizesGb[] = {1,  2,  3,  4,  6,  8,  10,  12,  16,
                                             18, 24, 32, 48, 64, 96, 128, 192, 256};

uint64_t system_value(int name) { return std::max(sysconf(name), 0L); }

Machine this_machine() {
  return {.logicalCpus = system_value(_SC_NPROCESSORS_ONLN),
          .memoryBytes = system_value(_SC_PHYS_PAGES) * system_value(_SC_PAGESIZE)};
}

/// The system keeps some memory to itself, so what it reports is rounded up to a size that machines come in.
uint64_t nominal_memory_gb(uint64_t bytes) {
  if (bytes == 0) return 0;
  const double gb = static_cast<double>(bytes) / kBytesPerGb;
  for (uint32_t size : kCommonMemorySizesGb) {
    if (size >= gb) return size;
  }
  return static_cast<uint64_t>(gb + 0.999);
}

/// What stands between an object's braces, unchecked. A blank text has no members.
std::optional<std::string_view> members_of(std::string_view text) {
  text = json_trim(text);
  if (text.empty()) return text;
  if (!text.starts_with('{') || !text.ends_with('}')) return std::nullopt;
  return json_trim_start(text.substr(1, text.size() - 2));
}

bool json_has_key(std::string_view text, std::string_view key) {
  return text.find(concat("\"", key, "\":")) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> mobile_info_json(std::string_view input, Machine machine) {
  const auto members = members_of(input);
  if (!members) return std::nullopt;

  std::string items;
  const auto add = [&](std::string_view key, uint64_t value) {
    if (value == 0 || json_has_key(input, key)) return;
    append_to_list(items, concat("\"", key, R"(":{"v":)", std::to_string(value), R"(,"s":"stable"})"));
  };
  add("cpu_cores", machine.logicalCpus);
  add("mem_total_gb", nominal_memory_gb(machine.memoryBytes));
  if (!members->empty()) append_to_list(items, *members);
  return concat(R"({"v":1,"items":{)", items, "}}");
}

}  // namespace quorrin::native

using namespace quorrin::native;

char* quorrin_collect_mobile_info(const char* items_json) try {
  const auto json = mobile_info_json(items_json ? items_json : "", this_machine());
  return json ? dup_text(*json) : nullptr;
} catch (const std::bad_alloc&) {
  return nullptr;
}
