#include "sdk/support/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorrin {
namespace {

using namespace std::string_literals;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonTest, RefusesWhatIsNotWholeValidAndShallow) {
  for (const std::string& text : {""s, "{"s, "{} x"s, "{}\0x"s, "\"\xC3\""s, R"("\ud800")"s, "1e999"s,
                                  nested(513), nested(200'000), R"(["\\",)" + nested(512) + "]"}) {
    EXPECT_FALSE(parseJson(text)) << text.substr(0, 20);
  }
  EXPECT_TRUE(parseJson(nested(512)));
  EXPECT_TRUE(parseJson(R"(["\")" + std::string(1000, '[') + R"("])"));
}

TEST(JsonTest, WritesOnlyWhatItCouldReadAgain) {
  EXPECT_EQ(writeJson({{"a", {1, "é"}}}), R"({"a":[1,"é"]})");
  EXPECT_FALSE(writeJson({{"a", "\xFF"}}));
  EXPECT_FALSE(writeJson({{"a", *parseJson(nested(512))}}));
}

TEST(JsonTest, ADictionaryIsAnObjectAndNothingElse) {
  EXPECT_TRUE(jsonDictionary("{}"));
  for (const char* text : {"", "[]", "null", "{"}) EXPECT_FALSE(jsonDictionary(text)) << text;
  EXPECT_FALSE(jsonDictionary(std::nullopt));
}

TEST(JsonViewTest, KeepsBooleansIntegersAndFractionsApart) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"5", 5},
      {"-5.0", -5},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", {}},
      {"1e30", {}},
      {"5.5", {}},
      {"true", {}},
      {R"("5")", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(JsonView(parseJson(text)).integer(), expected) << text;
  EXPECT_EQ(JsonView(Json(1)).boolean(), std::nullopt);
  EXPECT_EQ(JsonView(Json(true)).number(), std::nullopt);
}

TEST(JsonViewTest, TakesTheFirstMemberOfTheRightTypeAndShrugsAtTheRest) {
  const auto json =
      parseJson(R"({"ttl": "soon", "expires_in": 0, "late": 9, "empty": "", "list": [1], "no": false})");
  const JsonView view(json);
  EXPECT_EQ(view.integer("missing", "ttl", "expires_in", "late"), 0);
  EXPECT_EQ(view.boolean("no", "missing"), false);
  EXPECT_EQ(view.text("empty", "ttl"), "");
  EXPECT_EQ(view.nonEmptyText("empty", "ttl"), "soon");
  EXPECT_FALSE(view.object("list")["a"].text("b"));
  EXPECT_FALSE(view["list"]["a"]);
}

}  // namespace
}  // namespace quorrin
