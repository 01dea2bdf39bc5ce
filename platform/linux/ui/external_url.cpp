#include "platform/linux/ui/external_url.h"

#include <gio/gio.h>

#include <algorithm>
#include <string_view>

namespace quorrin {
namespace {

constexpr std::string_view kRefusedSchemes[] = {
    // Content that the link itself carries or wraps.
    "about", "blob", "data", "jar", "javascript", "vbscript", "view-source",
    // Files, under each name that the desktops have for this machine's.
    "admin", "applications", "burn", "computer", "desktop", "file", "localtest", "recent", "resource",
    "trash"};

}  // namespace

bool isExternalUrl(const std::string& url) {
  if (std::ranges::any_of(url, [](char c) { return g_ascii_iscntrl(c); })) return false;
  // In lower case, and null unless the text begins with one.
  const char* const scheme = g_uri_peek_scheme(url.c_str());
  return scheme && std::ranges::count(kRefusedSchemes, scheme) == 0;
}

void openExternalUrl(const std::string& url) {
  if (!isExternalUrl(url)) return;
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace quorrin
