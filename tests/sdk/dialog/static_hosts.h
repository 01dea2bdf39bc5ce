/*
 * Answers the dialog's downloads from memory: publish() signs a bundle and keeps its files by
 * path, and the handler of the fake HTTP client looks them up.
 */
#pragma once

#include <map>
#include <string>

#include "sdk/api/signed_bundle.h"
#include "testing/fakes/fake_http.h"
#include "testing/service/signing.h"

namespace quorrin {

/// A network on which every host serves the bundles that a test publishes.
struct StaticHosts {
  explicit StaticHosts(Runtime& runtime) : http(runtime) {
    // The handler keeps a pointer to this object, which must therefore stay where it is while
    // requests can arrive.
    http.handler = [this](const HttpRequest& request) { return serve(request); };
  }

  QuorrinSignedBundle publish(const std::string& id, std::int64_t issuedAt = 1) {
    return publish(id, "script of " + id, "style of " + id, issuedAt);
  }

  QuorrinSignedBundle publish(const std::string& id, const std::string& script, const std::string& style,
                              std::int64_t issuedAt = 1) {
    auto bundle = standin::makeBundle(id, script, style, issuedAt);
    // merge() keeps an entry that already exists, so a path published twice goes on serving its
    // first content.
    files.merge(bundle.files);
    return QuorrinSignedBundle::fromJson(bundle.signedManifest).value();
  }

  FakeHttp::Reply serve(const HttpRequest& request) const {
    // Dropping everything before `/native/` makes the host irrelevant. A URL without that part
    // makes substr() throw.
    const auto file = files.find(request.url.substr(request.url.find("/native/")));
    if (file == files.end()) return HttpResponse{.status = 404};
    return HttpResponse{.status = 200, .body = file->second};
  }

  FakeHttp http;
  std::map<std::string, std::string> files;
};

}  // namespace quorrin
