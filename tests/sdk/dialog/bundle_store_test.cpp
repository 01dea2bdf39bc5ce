/*
 * Checks how a signed bundle is verified, downloaded, cached and replaced. The fixture's network
 * publishes bundles and serves their files, while the storage keeps cached files under their
 * content hash and the last accepted bundle in the defaults. Most tests go through prepare(),
 * which builds a new store on the same storage, so whatever a later call still knows was read back
 * from there. A bundle that is refused leads to the last good one, or to none if there is none.
 */
#include "sdk/dialog/bundle_store.h"

#include <gmock/gmock.h>

#include "sdk/support/encoding.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_storage.h"
#include "tests/sdk/dialog/static_hosts.h"

namespace quorrin {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

struct BundleStore : testing::Test {
  /// The id of the bundle that a newly started process gets.
  std::string prepare(const std::optional<QuorrinSignedBundle>& offered) {
    // A new store each time keeps the tests from passing on state that lives in memory alone.
    QuorrinBundleStore store(runtime, network.http, storage, host);
    const auto bundle = runtime.run(store.prepare(offered, hosts));
    return bundle ? bundle->manifest.id : "none";
  }

  std::vector<std::string> requestedUrls() const {
    std::vector<std::string> urls;
    for (const auto& attempt : network.http.attempts) urls.push_back(attempt.url);
    return urls;
  }

  // A cached file is named after the hash of its content, and "script of b1" is the content
  // published for b1.
  static std::string scriptName(const std::string& id) { return sha256Hex("script of " + id) + ".js"; }
  static std::string styleName(const std::string& id) { return sha256Hex("style of " + id) + ".css"; }

  FakeRuntime runtime;
  FakeHost host;
  FakeStorage storage;
  // Both this and the defaults are references into storage, which therefore has to be declared
  // first.
  FakeStore& cache = storage.supportFolder("quorrin_bundle");
  FakeStore& defaults = storage.defaults("io.quorrin.bundle");
  StaticHosts network{runtime};
  std::vector<std::string> hosts{"a.example", "b.example"};
};

TEST(BundleManifest, KeepsToItsForm) {
  // 8 << 20 is 8388608, the largest size accepted. One byte more is among the faults below.
  const Json file = {{"path", "/native/app.min.js"}, {"sha256", std::string(64, 'a')}, {"size", 8 << 20}};
  const Json sound = {{"v", 1}, {"id", "b1"}, {"js", file}, {"css", file}, {"issued_at", 5.9}};
  const auto patched = [&](const char* patch) {
    Json manifest = sound;
    // A merge patch changes just the members it names, also inside js and css. A null removes a
    // member, and a patch that is not an object, such as "[]", replaces the whole manifest.
    manifest.merge_patch(Json::parse(patch));
    return QuorrinBundleManifest::fromText(manifest.dump());
  };

  // The time is cut to whole seconds: 5.9 becomes 5, and 0.9 becomes 0, which is rejected below.
  EXPECT_EQ(patched(R"({"min_loader":1})").value().issuedAt, 5);
  EXPECT_EQ(patched(R"({"min_loader":"9"})").value().js.cacheName(), std::string(64, 'a') + ".js");
  // A path without an extension gets .bin in the cache.
  EXPECT_EQ(patched(R"({"js":{"path":"/native/app"}})").value().js.cacheName(),
            std::string(64, 'a') + ".bin");
  for (const char* fault :
       {R"({"v":2})", R"({"v":null})", R"({"min_loader":2})", R"({"id":""})", R"({"css":null})",
        R"({"issued_at":0.9})", R"({"issued_at":1e30})", R"({"js":{"size":0}})", R"({"js":{"size":8388609}})",
        R"({"js":{"path":"/other/a.js"}})", R"({"js":{"path":"/native/../a.js"}})",
        R"({"js":{"path":"/native/a.js\n"}})", R"({"css":{"sha256":"../a"}})", "[]"}) {
    EXPECT_FALSE(patched(fault)) << fault;
  }
}

TEST_F(BundleStore, DownloadsABundleOnceAndKeepsIt) {
  EXPECT_EQ(prepare(std::nullopt), "none");
  const auto bundle = network.publish("b1");
  EXPECT_EQ(prepare(bundle), "b1");
  EXPECT_EQ(prepare(bundle), "b1");
  EXPECT_EQ(prepare(std::nullopt), "b1");

  // Four preparations made two requests, so the later ones were served from the cache.
  EXPECT_THAT(requestedUrls(),
              ElementsAre("https://a.example/native/b1.js", "https://a.example/native/b1.css"));
  EXPECT_TRUE(findHeader(network.http.attempts[0].headers, "User-Agent"));
  // The answer is capped at the size given in the manifest.
  EXPECT_EQ(network.http.attempts[0].maxAnswerSize, std::string("script of b1").size());
}

TEST_F(BundleStore, ABadBundleGivesTheLastGoodOneAndChangesNothing) {
  std::map<std::string, QuorrinSignedBundle> bad;
  // The age of 20 is newer than the good bundle's 10, so none of these can be refused for its age
  // instead of its fault. The reference lets the caller damage the bundle that was stored.
  const auto add = [&](const std::string& id) -> auto& { return bad[id] = network.publish(id, 20); };
  add("tampered-manifest").manifest += " ";
  add("unsigned").sig = "";
  add("short-signature").sig = encodeBase64(std::string(63, 's'));
  add("unknown-key").kid = "00000000";
  add("tampered-file");
  // Changing one byte keeps the size right, so the hash alone reveals it.
  network.files["/native/tampered-file.css"][0] = 'S';
  add("oversized-file");
  network.files["/native/oversized-file.js"] += " ";
  add("missing-file");
  network.files.erase("/native/missing-file.css");
  // The one bundle here that is refused for its age: 9 is older than 10.
  bad["rolled-back"] = network.publish("rolled-back", 9);
  bad["not-text"] = network.publish("not-text", "\xff", "css", 20);
  bad["wrong-key"] = *QuorrinSignedBundle::fromJson(standin::signCollectManifest(add("wrong-key").manifest));

  // An assertion, because the checks that follow mean nothing without a good bundle to fall back
  // on.
  ASSERT_EQ(prepare(network.publish("good", 10)), "good");
  const auto remembered = defaults.values;
  for (const auto& [fault, bundle] : bad) {
    EXPECT_EQ(prepare(bundle), "good") << fault;
    EXPECT_EQ(defaults.values, remembered) << fault;
  }
  // An equal age is accepted; a bundle has to be older to be refused.
  EXPECT_EQ(prepare(network.publish("same-age", 10)), "same-age");
}

TEST_F(BundleStore, TrustsNothingThatItFindsOnDisk) {
  const auto bundle = network.publish("b1");
  prepare(bundle);
  // As long as the real script, so a check of the size would not notice.
  cache.values.at(scriptName("b1")) = "script of XX";
  EXPECT_EQ(prepare(std::nullopt), "none");
  // Offering the bundle again downloads the file afresh and repairs the cache.
  EXPECT_EQ(prepare(bundle), "b1");
  EXPECT_EQ(cache.values.at(scriptName("b1")), "script of b1");

  auto forged = bundle;
  forged.manifest += " ";
  // The manifest was altered after signing, so the remembered bundle has to fail the same
  // signature check as an offered one.
  defaults.values.at("last_bundle") = *forged.jsonText();
  EXPECT_EQ(prepare(std::nullopt), "none");
}

TEST_F(BundleStore, ABundleThatCannotBeCachedIsNotUsed) {
  cache.failsWrites = true;
  EXPECT_EQ(prepare(network.publish("b1")), "none");
  // Nothing may be remembered either, or the next start would look for files that were not
  // written.
  EXPECT_TRUE(defaults.values.empty());
}

TEST_F(BundleStore, KeepsTwoGenerationsOfFiles) {
  cache.values["left-over"] = "x";
  for (const char* id : {"b1", "b2", "b3"}) prepare(network.publish(id));
  // The current bundle and the one before it stay; b1 and the unknown file are removed.
  EXPECT_THAT(cache.names(),
              UnorderedElementsAre(scriptName("b2"), styleName("b2"), scriptName("b3"), styleName("b3")));
}

TEST_F(BundleStore, SkipsHostsThatAreMalformedOrDown) {
  hosts = {"a.example/x?", "a b", "a.example:123456", "down.example", "b.example:8443"};
  network.http.handler = [&](const HttpRequest& request) {
    return request.url.starts_with("https://down") ? FakeHttp::Reply::refused() : network.serve(request);
  };
  EXPECT_EQ(prepare(network.publish("b1")), "b1");
  // The three malformed hosts get no request. Each file starts again from the front of the list,
  // so the host that is down is asked twice.
  EXPECT_THAT(requestedUrls(),
              ElementsAre("https://down.example/native/b1.js", "https://b.example:8443/native/b1.js",
                          "https://down.example/native/b1.css", "https://b.example:8443/native/b1.css"));
}

TEST_F(BundleStore, GivesUpWhenAFilesBudgetIsSpent) {
  // With a third host, two attempts prove that the budget of 16 s ended the search and not the end
  // of the list.
  hosts.emplace_back("c.example");
  network.http.handler = [](const HttpRequest&) { return FakeHttp::Reply::stalledAnswering(); };
  EXPECT_EQ(prepare(network.publish("b1")), "none");
  EXPECT_EQ(network.http.attempts.size(), 2U);
  EXPECT_EQ(runtime.elapsed(), 16s);
}

TEST_F(BundleStore, ServesPreparationsInTurnAndOffTheMainThread) {
  network.http.handler = [&](const HttpRequest& request) {
    EXPECT_FALSE(runtime.isMainThread());
    auto reply = network.serve(request);
    reply.delay = 1s;
    return reply;
  };
  QuorrinBundleStore store(runtime, network.http, storage, host);
  spawn(runtime.main(), store.prepare(network.publish("new", 2), hosts));
  const auto second = spawn(runtime.main(), store.prepare(network.publish("old", 1), hosts));
  // The second offer is older than the first. It gives "new" because it is handled after the first
  // has been stored; run side by side, it could have been accepted.
  EXPECT_EQ(runtime.wait(second).value().manifest.id, "new");
}

}  // namespace
}  // namespace quorrin
