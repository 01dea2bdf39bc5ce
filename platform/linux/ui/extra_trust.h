#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/linux/glib_owned.h"
#include "platform/promise.h"

namespace quorrin {

/// Makes a web context trust the host app's extra certificate. WebKit takes no further roots, only single
/// certificates for single hosts, so each is checked here and then handed over. Must never be destroyed.
class ExtraTrust {
 public:
  /// An empty or unreadable `path` adds no trust. An empty `proxyUrl` stands for the system's.
  ExtraTrust(WebKitWebContext* context, const std::string& path, const std::string& proxyUrl);

  /// Settles, on the main thread, once a page may fetch from the service's hosts. That is at once, unless
  /// the extra certificate is an authority's: then each host first has to show its own.
  const Promise<>& ready() const { return ready_; }

  /// From now on accepts `certificate` from `host`, if the extra certificate vouches for it there.
  bool admit(GTlsCertificate* certificate, GSocketConnectable* host);
  bool admit(GTlsCertificate* certificate, const char* url);

 private:
  struct Visit;

  void visit(GSocketClient* visitor, OwnedObject<GSocketConnectable> host);
  void visitEnded();

  WebKitWebContext* context_;
  OwnedObject<GTlsDatabase> roots_;
  int visits_ = 0;
  Promise<> ready_;
};

}  // namespace quorrin
