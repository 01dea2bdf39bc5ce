#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/linux/glib_owned.h"

namespace quorrin {

/// Makes a web context trust the host app's extra certificate. WebKit takes no further roots, only single
/// certificates for single hosts, so each is checked here and then handed over.
class ExtraTrust {
 public:
  /// An empty or unreadable `path` adds no trust.
  ExtraTrust(WebKitWebContext* context, const std::string& path);

  /// From now on accepts `certificate` from the host of `url`, if the extra certificate vouches for it there.
  bool admit(GTlsCertificate* certificate, const char* url);

 private:
  WebKitWebContext* context_;
  OwnedObject<GTlsDatabase> roots_;
};

}  // namespace quorrin
