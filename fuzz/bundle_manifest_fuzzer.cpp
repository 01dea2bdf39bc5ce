// A page bundle's manifest that bears the service's signature, from its arrival to the files in the cache.

#include "fuzz/fuzzer.h"
#include "sdk/dialog/bundle_store.h"
#include "sdk/support/text.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_http.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_storage.h"
#include "testing/service/signing.h"

namespace quorrin {
namespace {

constexpr std::string_view kFolderUrl = "https://static.test/native/";
/// What every path holds. The seeds know its digest.
constexpr ByteView kContent = "content";

bool isPlainName(std::string_view name) {
  return !name.empty() && consistsOf(lowercased(name), "abcdefghijklmnopqrstuvwxyz0123456789._-");
}

FakeHttp::Reply serve(const HttpRequest& request) {
  REQUIRE(request.url.starts_with(kFolderUrl) && isPlainName(request.url.substr(kFolderUrl.size())));
  REQUIRE(request.maxAnswerSize <= 8U << 20);
  return HttpResponse{.status = 200, .body = Bytes(kContent)};
}

}  // namespace

void fuzz(std::string_view input) {
  // It comes as a string in a JSON answer.
  if (!isValidUtf8(input)) return;

  FakeRuntime runtime;
  FakeHost host;
  FakeStorage storage;
  FakeHttp http(runtime);
  http.handler = serve;
  QuorrinBundleStore store(runtime, http, storage, host);

  const auto offered = QuorrinSignedBundle::fromJson(standin::signBundleManifest(std::string(input)));
  const auto bundle = runtime.run(store.prepare(offered, {"static.test"}));
  if (bundle) REQUIRE(bundle->js == kContent && bundle->css == kContent);
  for (const std::string& name : storage.supportFolder("quorrin_bundle").names()) {
    REQUIRE(isPlainName(name) && !name.starts_with('.'));
  }

  const auto remembered = runtime.run(store.prepare(std::nullopt, {}));
  REQUIRE(remembered.has_value() == bundle.has_value());
}

}  // namespace quorrin
