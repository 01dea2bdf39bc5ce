/*
 * Lists the links that isExternalUrl() must accept, with schemes in either letter case, and the
 * files, scripts, paths and malformed text that it must refuse.
 */
#include "platform/linux/ui/external_url.h"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

using namespace std::string_literals;

TEST(ExternalUrl, LinksForOtherAppsMayBeOpened) {
  for (const char* url : {"https://example.com/help?a=1&b=$(x)", "HTTP://example.com", "mailto:a@example.com",
                          "tel:+1555", "my-app+v2://open/file:x"}) {
    EXPECT_TRUE(isExternalUrl(url)) << url;
  }
}

TEST(ExternalUrl, FilesScriptsAndPathsMayNot) {
  for (const auto& url :
       {"file:///etc/passwd"s, "FiLe:/bin/sh"s, "  file:///x"s, "\tjavascript:alert(1)"s, "JavaScript:x"s,
        "java\nscript:x"s, "data:text/html,x"s, "view-source:file:///x"s, "admin:///etc"s, "/usr/bin/xterm"s,
        "./a:b"s, "~/x"s, "xterm"s, "//host/share"s, "--help:x"s, "https://a\0b"s, ""s}) {
    EXPECT_FALSE(isExternalUrl(url)) << url;
  }
}

}  // namespace
}  // namespace quorrin
