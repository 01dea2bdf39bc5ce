#include "native/nchal_context.h"

#include "native/json_scan.h"
#include "native/json_values.h"
#include "native/text.h"

namespace quorrin::native {
namespace {

constexpr size_t kMaxFieldSize = 512;
constexpr size_t kMaxValidatedFieldSize = 32;

bool is_ver_char(char c) { return is_alphanumeric(c) || c == '+' || c == '.' || c == '-'; }
bool is_arch_char(char c) { return is_alphanumeric(c) || c == '.' || c == '_' || c == '-'; }

std::string copy_field(std::string_view value) {
  return json_unescape_string(value, kMaxFieldSize).value_or("");
}

std::string copy_validated_field(std::string_view value, bool (*is_allowed)(char)) {
  const auto text = json_unescape_string(value, kMaxValidatedFieldSize);
  return text && consists_of(*text, is_allowed) ? *text : "";
}

std::string lowercased(std::string text) {
  for (char& c : text) {
    if (is_upper(c)) c += 'a' - 'A';
  }
  return text;
}

}  // namespace

nchal_context nchal_parse_context(const char* text) {
  const std::string_view object = json_root_object(text);
  nchal_context context;
  context.platform = lowercased(copy_field(json_find_key(object, "platform")));
  context.ticket = copy_field(json_find_key(object, "ticket"));
  context.deviceId = copy_field(json_find_key(object, "device_id"));
  context.ver = copy_validated_field(json_find_key(object, "ver"), is_ver_char);
  context.arch = copy_validated_field(json_find_key(object, "arch"), is_arch_char);
  return context;
}

}  // namespace quorrin::native
