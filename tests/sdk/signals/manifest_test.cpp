#include <gtest/gtest.h>

#include "sdk/public/build_settings.h"
#include "sdk/signals/manifest_store.h"
#include "testing/fakes/fake_storage.h"
#include "testing/service/signing.h"
#include "tests/sdk/signals/manifests.h"

namespace quorrin {
namespace {

using Outcome = QuorrinCollectManifestStore::Outcome;

constexpr const char* kRecord = "com.quorrin.sdk.collect_manifest";
constexpr WallTime kNow{1'800'000'000s};

std::optional<QuorrinCollectManifest> parseWith(const std::string& changes) {
  return QuorrinCollectManifest::parse(manifestText(Json::parse(changes)));
}

Json answerWith(const std::string& manifest, const Json& changes = Json::object(), std::size_t key = 0) {
  Json envelope = standin::signCollectManifest(manifest, key);
  envelope.merge_patch(changes);
  return {{"collect", envelope}};
}

TEST(CollectManifest, RefusesOneWithABadRequiredMember) {
  const std::string longHash = R"({"hash":")" + std::string(129, 'h') + R"("})";
  for (const char* changes : {R"({"format":1})", R"({"v":-1})", R"({"v":"5"})", R"({"platform":"IOS"})",
                              R"({"hash":""})", longHash.c_str(), R"({"items":{}})", R"({"items":null})"}) {
    EXPECT_FALSE(parseWith(changes)) << changes;
  }
  for (const char* text : {"", "[]", "{}", "{"}) EXPECT_FALSE(QuorrinCollectManifest::parse(text)) << text;
  EXPECT_TRUE(parseWith(R"({"v":0,"hash":")" + std::string(127, 'h') + "é\"}"));
}

TEST(CollectManifest, ClampsItsLifetimeAndBudget) {
  const std::tuple<const char*, Duration, Duration> cases[] = {
      {R"({"ttl_s":10,"critical_budget_ms":1})", 300s, 5ms},
      {R"({"ttl_s":10000000,"critical_budget_ms":501})", 604'800s, 500ms},
      {R"({"ttl_s":"600"})", 86'400s, 30ms},
  };
  for (const auto& [changes, ttl, budget] : cases) {
    EXPECT_EQ(parseWith(changes).value().ttl, ttl) << changes;
    EXPECT_EQ(parseWith(changes).value().criticalBudget, budget) << changes;
  }
}

TEST(CollectManifest, SkipsSenselessItemsAndLetsTheLaterOfTwoWin) {
  const auto plan = planOf(R"([7, {"id":"env.tz","tier":"Must"}, {"id":"","tier":"must"}, {"id":"app.id"},
      {"id":"net.nics","tier":"best"}, {"id":"net.nics","tier":"must","args":{"max_items":16,"mode":"x"}}])");

  EXPECT_FALSE(plan.allows("env.tz"));
  EXPECT_FALSE(plan.allows("app.id"));
  EXPECT_EQ(plan.tier("net.nics"), Tier::must);
  EXPECT_EQ(plan.argument("net.nics", "max_items"), 16);
  EXPECT_EQ(plan.argument("net.nics", "mode"), std::nullopt);
}

TEST(CollectManifest, ReadsOnlyTheFirst512Items) {
  Json items(511, nullptr);
  items.push_back({{"id", "env.tz"}, {"tier", "must"}});
  items.push_back({{"id", "app.id"}, {"tier", "must"}});
  const auto plan = planOf(items.dump());

  EXPECT_TRUE(plan.allows("env.tz"));
  EXPECT_FALSE(plan.allows("app.id"));
}

TEST(CollectPlan, AManifestGovernsOnlyTheCatalogueAndNeverTheAlwaysCollected) {
  const auto plan = planOf(R"([{"id":"device.os_version","tier":"best"}, {"id":"app.attest","tier":"must"},
      {"id":"device.model","tier":"best"}, {"id":"env.idle_s","tier":"must"}])");
  const std::tuple<const char*, std::optional<Tier>, std::optional<Tier>> builtInAndListed[] = {
      {"device.os_version", Tier::must, Tier::best}, {"app.attest", {}, Tier::must},
      {"screen.refresh_rate", Tier::best, {}},       {"device.model", Tier::must, Tier::must},
      {"screen.width", Tier::must, Tier::must},      {"env.idle_s", Tier::best, Tier::best},
      {"env.uptime_s", Tier::must, Tier::must},
  };
  for (const auto& [id, builtIn, listed] : builtInAndListed) {
    EXPECT_EQ(QuorrinCollectPlan().tier(id), builtIn) << id;
    EXPECT_EQ(plan.tier(id), listed) << id;
  }
}

class ManifestStore : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store.ingest(answerWith(manifestText({{"ttl_s", 600}})), kNow), Outcome::accepted);
  }

  std::string hashAfterRestart(WallTime now = kNow) {
    return std::string(QuorrinCollectManifestStore(defaults).currentPlan(now).hash());
  }

  FakeStore defaults;
  QuorrinCollectManifestStore store{defaults};
};

TEST_F(ManifestStore, ABadAnswerChangesNothing) {
  const std::string newer = manifestText({{"v", 6}, {"hash", "plan-6"}});
  const std::string signature = answerWith(newer)["collect"]["sig"];
  const std::pair<Json, const char*> cases[] = {
      {nullptr, "absent"},
      {{{"collect", "text"}}, "absent"},
      {{{"collect_reset", 1}}, "absent"},
      {{{"collect_reset", "true"}}, "absent"},
      {answerWith(newer, {{"sig", nullptr}}), "malformed"},
      {answerWith(newer + std::string(65'537 - newer.size(), ' ')), "malformed"},
      {answerWith(manifestText({{"format", 1}})), "malformed"},
      {answerWith("not JSON", {{"kid", "cm-00000000"}}), "unknownKey"},
      {answerWith(newer, {{"manifest", newer + " "}}), "badSignature"},
      {answerWith(newer, {{"kid", settings::kManifestKeys[1].id}}), "badSignature"},
      {answerWith(newer, {{"sig", std::string(signature).insert(64, "\n")}}), "badSignature"},
      {answerWith(manifestText({{"v", 3}, {"hash", "plan-3"}})), "olderVersion"},
  };
  const auto stored = defaults.values;
  for (const auto& [data, outcome] : cases) {
    EXPECT_EQ(outcomeName(store.ingest(data, kNow)), outcome) << data.dump().substr(0, 200);
    EXPECT_EQ(store.currentPlan(kNow).hash(), "plan-5");
    EXPECT_EQ(defaults.values, stored);
  }
}

TEST_F(ManifestStore, TheLongestManifestIsAcceptedUnderEitherKey) {
  const std::string text = manifestText({{"hash", "é"}});
  EXPECT_EQ(store.ingest(answerWith(text + std::string(65'537 - text.size(), ' '), Json::object(), 1), kNow),
            Outcome::accepted);
  EXPECT_EQ(hashAfterRestart(), "é");
}

TEST_F(ManifestStore, AManifestLastsItsLifetimeAcrossRestartsAndThenIsGoneForGood) {
  EXPECT_EQ(hashAfterRestart(kNow + 600s), "plan-5");
  EXPECT_EQ(store.currentPlan(kNow + 601s).hash(), settings::kDefaultCollectHash);
  EXPECT_EQ(store.currentPlan(kNow).version(), 0);
  EXPECT_TRUE(defaults.values.empty());
}

TEST_F(ManifestStore, AClockSetFarBackEndsIt) {
  EXPECT_EQ(hashAfterRestart(kNow - 300s), "plan-5");
  EXPECT_EQ(hashAfterRestart(kNow - 301s), settings::kDefaultCollectHash);
  EXPECT_TRUE(defaults.values.empty());
}

TEST_F(ManifestStore, AnEqualVersionRenewsItAndAnOlderOneFollowsOnlyOnceItHasExpired) {
  const Json older = answerWith(manifestText({{"v", 3}}));
  EXPECT_EQ(store.ingest(answerWith(manifestText({{"ttl_s", 600}})), kNow + 500s), Outcome::accepted);

  QuorrinCollectManifestStore restarted(defaults);
  EXPECT_EQ(restarted.ingest(older, kNow + 1100s), Outcome::olderVersion);
  EXPECT_EQ(restarted.ingest(older, kNow + 1101s), Outcome::accepted);
  EXPECT_EQ(restarted.currentPlan(kNow + 1101s).version(), 3);
}

TEST_F(ManifestStore, AResetClearsItUnlessAManifestComesAlong) {
  Json both = answerWith(manifestText());
  both["collect_reset"] = true;
  EXPECT_EQ(store.ingest(both, kNow), Outcome::accepted);
  const auto earlier = store.currentPlan(kNow);

  EXPECT_EQ(store.ingest(Json{{"collect_reset", true}}, kNow), Outcome::reset);
  EXPECT_EQ(store.currentPlan(kNow).version(), 0);
  EXPECT_TRUE(defaults.values.empty());
  EXPECT_EQ(earlier.hash(), "plan-5");
}

TEST_F(ManifestStore, ACorruptRecordIsRemoved) {
  const auto altered = [sound = Json::parse(defaults.values.at(kRecord))](const Json& changes) {
    Json record = sound;
    record.merge_patch(changes);
    return record.dump();
  };
  for (const std::string& record :
       {std::string("\xff\0{", 3), std::string("[]"), altered({{"manifest", manifestText({{"v", 9}})}}),
        altered({{"saved_at", nullptr}}), altered({{"saved_at", 1e300}}), altered({{"kid", 7}})}) {
    defaults.values[kRecord] = record;
    EXPECT_EQ(hashAfterRestart(), settings::kDefaultCollectHash) << record;
    EXPECT_TRUE(defaults.values.empty()) << record;
  }
}

}  // namespace
}  // namespace quorrin
