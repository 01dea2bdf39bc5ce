// Every expected answer is from Python's hmac module.

#include <gmock/gmock.h>

#include "native/nchal_context.h"
#include "native/nchal_request.h"
#include "tests/native/helpers.h"

namespace quorrin::native {
namespace {

using namespace std::chrono_literals;
using testing::EndsWith;
using testing::HasSubstr;

/// The reply to a call, with any elapsed time set to 0. Checks that the status agrees with the reply.
std::string reply_of(auto respond, auto... texts) {
  // The output pointer is passed last, after the texts, which lets one helper serve calls that
  // take one text or two.
  char* out = nullptr;
  const int32_t status = respond(texts..., &out);
  std::string reply = take_text(out).value();
  // The first 7 characters are the version member, as in {"v":1, so this looks at the member right
  // after it. An error inside a single item lies deeper and leaves the status at 0.
  EXPECT_EQ(status, reply.substr(7).starts_with(R"("err")") ? -1 : 0);

  if (const size_t key = reply.find(R"("ms":)"); key != std::string::npos) {
    // The key with its quotes and colon is 5 characters long, so this is the first digit. "ms":12}
    // becomes "ms":0}, which makes replies comparable. Just the first time in a reply is reset, so
    // a reply compared in full may hold one solved answer.
    const size_t digits = key + 5;
    reply.replace(digits, reply.find_first_not_of("0123456789", digits) - digits, "0");
  }
  return reply;
}

std::string rc(const std::string& request) { return reply_of(quorrin_nchal_rc, request.c_str()); }

std::string respond(const std::string& request, const char* context = nullptr) {
  return reply_of(quorrin_nchal_respond, request.c_str(), context);
}

// The time is 0 to match what reply_of leaves in a reply.
std::string solved(const std::string& answer) { return R"({"v":1,"a":")" + answer + R"(","ms":0})"; }

std::string with_data(const std::string& data) { return R"({"s":"00ff","n":"a1b2","k":1,"d":)" + data + "}"; }

// The nonce is in upper case on purpose, as replies echo it in lower case. The default budget is
// the largest that a request can get, so slow machines do not run out of it.
std::string with_items(const std::string& items, int budgetMs = 10'000) {
  return R"({"v":2,"n":"A1B2","b":)" + std::to_string(budgetMs) + R"(,"items":[)" + items + "]}";
}

std::string pairs(int count) {
  std::string members;
  // Each member starts with a comma and the first comma is dropped below, so a count of 2 gives
  // {"0":"","1":""}. The count must be at least 1, since substr(1) throws on an empty string.
  for (int i = 0; i < count; ++i) members += ",\"" + std::to_string(i) + R"(":"")";
  return '{' + members.substr(1) + '}';
}

// A single challenge reports errors under version 1 and an envelope under version 2, so the two
// must not be mixed up in expectations.
constexpr char kRcBadRequest[] = R"({"v":1,"err":"bad_request"})";
constexpr char kBadEnvelope[] = R"({"v":2,"err":"bad_request"})";

TEST(RcChallenge, AnswersWithTheHmacChain) {
  // Each "aa" is one byte once decoded, so the size counts bytes. SHA-256 works on blocks of 64,
  // hence the cases of 64 and 65 on either side of it.
  const auto withNonce = [](size_t size) {
    return R"({"s":"00ff","k":2,"n":")" + repeated("aa", size) + "\"}";
  };
  const std::pair<std::string, std::string> cases[] = {
      {R"({"s":"00ff","n":"a1b2","k":0})",
       "fd1074c2d81b5dbadcab49069ec0e7a573814c8d2e61c9d31fc333f923eef9ca"},
      {with_data("{ }"), "1e4e72e22c9500e7b6a63a21aedffc27882ed8d545c2b2aa983d989ff8600a78"},
      // Whitespace, decoys inside other values, and a repeated key, of which the first counts.
      {" {\t\"x\" : [{\"k\":7},\"\\\"}\",null],\r\n\"kk\":7, \"k\" : 01000 "
       ",\"k\":7,\"s\":\"00FF\",\"n\":\"A1b2\"} ",
       "6525781240d3062094f4285c678d222765dfbfbefeac792ed77aec8b0d3243eb"},
      // A key longer than a block is hashed first.
      {withNonce(64), "036b1a09b3b88f5b83479191c568e69f2d1f1c3cc26803c3e5a90a73c608f027"},
      {withNonce(65), "89045c6ebda169876433f6f523e003c22fb7c0a7c87122a4f16e8cfc445cf0e1"},
      {withNonce(128), "5404f290f673f876284d7f4ec774df8641c683c82e8dc533db4a533340732a35"},
      {R"({"n":"a1b2","k":0,"s":")" + repeated("aa", 256) + "\"}",
       "ce76b1c617c6dbc512f626f5594d41915b1e5b3dfc5873bd3e6e494fe837b490"},
      {with_data(R"({"é":"3","b":"2","ab":"","a":"1","":"0"})"),
       "022e4f0c951783922973f0a9c1257bffcae962aa47a5e1577a224f8ff0c08554"},
      {with_data("{\"\\u006b\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\u00e9\\u20AC\\ud83d\\ude00\"}"),
       "4d6664c3f3ece2c847e178cb4cffeae095bdbaba663a85b172e759547c2ad14e"},
      {R"({"s":"00ff","n":"a1b2","k":0,"d":{")" + repeated("k", 64) + "\":\"" + repeated("\\u0076", 512) +
           "\"}}",
       "91361a5b57b34695b0242c14be9ef330ab2729248ccd031b9c5c3d7d4332a46f"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(rc(request), solved(answer)) << request;
  // 32 data members are the most allowed. Here it is enough that an answer comes back at all.
  EXPECT_THAT(rc(with_data(pairs(32))), HasSubstr(R"("a":)"));
}

TEST(RcChallenge, RefusesAMemberThatBreaksItsRule) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"s", {R"("")", R"("0")", R"("0g")", "12", '"' + repeated("aa", 257) + '"'}},
      {"n", {R"("")", '"' + repeated("aa", 129) + '"'}},
      {"k", {"10000001", "18446744073709551617", "5.0", "1e3", "0x1", "-1", "+1", R"("1")"}},
      {"d",
       {"[]", "null", R"({"a":1})", R"({"a":"1","\u0061":"2"})", pairs(33),
        "{\"" + repeated("k", 65) + R"(":""})", R"({"a":")" + repeated("v", 513) + "\"}", "{\"a\":\"\n\"}",
        R"({"a":"\x"})", R"({"a":"\u12"})", R"({"a":"\ud83d"})", R"({"a":"\ud83d\u0041"})",
        R"({"a":"\ude00"})"}},
      {"other", {"", "[1,]", "[1 2]", "[1}", R"({"a"})", "{a:1}", R"({"a":1,})"}},
  };
  for (const auto& [key, values] : cases) {
    for (const std::string& value : values) {
      // The value under test goes first because the first of a repeated key counts. The valid
      // members behind it supply what is required, so nothing but that value can cause the
      // refusal.
      EXPECT_EQ(rc("{\"" + key + "\":" + value + R"(,"s":"00","n":"00","k":0})"), kRcBadRequest)
          << key << value;
    }
  }
  for (const char* incomplete : {R"({"n":"00","k":0})", R"({"s":"00","k":0})", R"({"s":"00","n":"00"})"}) {
    EXPECT_EQ(rc(incomplete), kRcBadRequest) << incomplete;
  }
}

TEST(Challenge, AMissingOrCutRequestIsAnsweredAsBad) {
  // The request satisfies both functions at once, so one text serves for both loops. The escaped
  // backslash just before a closing quote catches a scanner that takes that quote for an escaped
  // one.
  const std::string request = R"({"v":2,"s":"00","n":"00","k":0,"items":[{"id":"\\"}]})";
  for (size_t length = 0; length <= request.size(); ++length) {
    // Compares two truths: the reply is an error exactly when something has been cut off. The last
    // round uses the full text and must succeed.
    EXPECT_EQ(rc(request.substr(0, length)) == kRcBadRequest, length < request.size());
    EXPECT_EQ(respond(request.substr(0, length)) == kBadEnvelope, length < request.size());
  }
  EXPECT_EQ(reply_of(quorrin_nchal_rc, nullptr), kRcBadRequest);
  EXPECT_EQ(reply_of(quorrin_nchal_respond, nullptr, nullptr), kBadEnvelope);
  // Without a place for the reply, the status alone reports the failure.
  EXPECT_EQ(quorrin_nchal_rc(request.c_str(), nullptr), -1);
  EXPECT_EQ(quorrin_nchal_respond(request.c_str(), nullptr, nullptr), -1);
}

TEST(Challenge, NestingBeyond512LevelsIsMalformed) {
  const auto nested = [](size_t levels) {
    // The envelope's object and its item list are two levels already, so 512 levels need 510
    // brackets here. The nested array is not a valid item and is dropped, which leaves an empty
    // list when the depth is accepted.
    return with_items(repeated("[", levels - 2) + repeated("]", levels - 2));
  };
  EXPECT_THAT(respond(nested(512)), EndsWith(R"("items":[]})"));
  EXPECT_EQ(respond(nested(513)), kBadEnvelope);

  // About a million open arrays, or a quarter of a million open objects, would exhaust the stack
  // of a parser that recursed without a limit.
  for (const std::string& flood : {R"({"x":)" + repeated("[", 1 << 20), repeated(R"({"x":)", 1 << 18)}) {
    EXPECT_EQ(rc(flood), kRcBadRequest);
    EXPECT_EQ(respond(flood), kBadEnvelope);
    // A malformed context is treated like a missing one and does not fail the request.
    EXPECT_EQ(respond(with_items(""), flood.c_str()), respond(with_items("")));
  }
}

TEST(Challenge, RcItemIsBoundToTheContextAndNotToItsOwnData) {
  const std::string request =
      with_items(R"({"id":7,"kind":"rc","params":{"s":"00ff","k":1000,"d":{"a":"b"}}})");
  // The echoed text is spliced in as raw members, so it must be empty or end with a comma.
  const auto reply = [](const std::string& echoed, const std::string& answer) {
    return R"({"v":2,"n":"a1b2",)" + echoed + R"("build":")" + quorrin_get_build_id() +
           R"(","items":[{"id":7,"kind":"rc","reply":)" + solved(answer) + "}]}";
  };

  // The ticket, platform and device id are not echoed. Of the context, the version and
  // architecture alone come back in the reply.
  EXPECT_EQ(
      respond(request,
              R"({"ticket":"T\/1","platform":"iOS","device_id":"Dev-1","ver":"1.2-B+3","arch":"x86_64"})"),
      reply(R"("ver":"1.2-B+3","arch":"x86_64",)",
            "67d78c686f8de0610d21b3537c73e2c3b5e58bfd44274b78984d2c576da5eb96"));
  // The underscore and the space make the version and architecture invalid, so neither is echoed.
  // The answer still differs from the one below, so the context is not dropped as a whole.
  EXPECT_EQ(respond(request, R"({"ticket":"","platform":"ios","device_id":5,"ver":"1_2","arch":"x86 64"})"),
            reply("", "316b258c6d98602ffcd48dea41b3f0ece241d7633477758f1dce629ab9284cd7"));
  // The context lacks its closing brace and is ignored entirely. The answer equals that of the
  // plain challenge with the same "s", nonce and count of 1000 further up, which also shows that
  // the item's own data has no effect.
  EXPECT_EQ(respond(request, R"({"platform":"ios")"),
            reply("", "6525781240d3062094f4285c678d222765dfbfbefeac792ed77aec8b0d3243eb"));
}

TEST(Challenge, AContextFieldOverItsLimitIsLeftEmpty) {
  const auto text = [](size_t size) { return '"' + std::string(size, 'a') + '"'; };
  // Two fields sit at their limit of 512 or 32 characters and two are one over it. A field that is
  // too long is emptied, not cut, and does not affect its neighbours.
  const std::string json = R"({"ticket":)" + text(512) + R"(,"device_id":)" + text(513) + R"(,"ver":)" +
                           text(32) + R"(,"arch":)" + text(33) + "}";
  const nchal_context context = nchal_parse_context(json.c_str());
  EXPECT_EQ(context.ticket.size(), 512u);
  EXPECT_EQ(context.deviceId, "");
  EXPECT_EQ(context.ver.size(), 32u);
  EXPECT_EQ(context.arch, "");
}

TEST(Challenge, RefusesAnEnvelopeThatBreaksARule) {
  for (const std::string member : {R"("v":1)", R"("v":3)", R"("v":"2")", R"("n":"")", R"("b":-1)",
                                   R"("b":1.5)", R"("b":null)", R"("b":1000000000000001)", R"("items":{})"}) {
    // The broken member goes ahead of the valid ones because the first of a repeated key counts. A
    // budget of 1000000000000001 is one above the largest accepted, which the budget test uses.
    EXPECT_EQ(respond('{' + member + R"(,"v":2,"n":"00","items":[]})"), kBadEnvelope) << member;
  }
  EXPECT_EQ(respond(R"({"v":2,"n":"00"})"), kBadEnvelope);
  // 15 repeats and a final 0 make 16 items, the most allowed. The zeros are not valid items, yet
  // they count towards the limit.
  EXPECT_NE(respond(with_items(repeated("0,", 15) + "0")), kBadEnvelope);
  EXPECT_EQ(respond(with_items(repeated("0,", 16) + "0")), kBadEnvelope);
}

TEST(Challenge, DropsItemsWithoutAValidIdAndKind) {
  const auto isEchoed = [](const std::string& id, const std::string& kind) {
    const std::string head = R"({"id":)" + id + R"(,"kind":")" + kind + '"';
    const std::string reply = respond(with_items(head + '}'));
    // A dropped item leaves the list empty. One that is kept must come back with its id and kind
    // unchanged, which the next check makes sure of.
    if (reply.ends_with(R"("items":[]})")) return false;
    EXPECT_THAT(reply, EndsWith('[' + head + R"(,"reply":{"err":"unsupported"}}]})"));
    return true;
  };
  const std::string longest(32, 'a');

  for (const char* id : {"0", "123456789", R"("")", R"("é 1")"}) EXPECT_TRUE(isEchoed(id, "x_9")) << id;
  // Nine digits are the most a numeric id may have, so ten are refused. A text id may hold spaces
  // and letters beyond ASCII, but no escaped quote or tab.
  for (const char* id : {"1234567890", "05", "-1", "1.5", "null", "[]", R"("\"")", "\"\t\""}) {
    EXPECT_FALSE(isEchoed(id, "x")) << id;
  }
  for (const char* kind : {"", "Rc", "r-c", "\\u0072c"}) EXPECT_FALSE(isEchoed("1", kind)) << kind;
  EXPECT_TRUE(isEchoed('"' + longest + '"', longest));
  EXPECT_FALSE(isEchoed('"' + longest + "a\"", "x"));
  EXPECT_FALSE(isEchoed("1", longest + 'a'));
}

TEST(Challenge, ABadItemDoesNotStopTheOthers) {
  // The 5 and the item without an id vanish, as there is no id to answer to. Parameters that are
  // no object give an error without a version, while missing ones reach the challenge itself and
  // give its versioned error.
  EXPECT_THAT(
      respond(with_items(R"(5,{"kind":"rc"},{"id":1,"kind":"rc","params":[]},{"id":2,"kind":"rc"},)"
                         R"({"id":3,"kind":"rc","params":{"s":"00ff","k":1}})")),
      EndsWith(R"("items":[{"id":1,"kind":"rc","reply":{"err":"bad_request"}},)"
               R"({"id":2,"kind":"rc","reply":{"v":1,"err":"bad_request"}},{"id":3,"kind":"rc","reply":)" +
               solved("1e4e72e22c9500e7b6a63a21aedffc27882ed8d545c2b2aa983d989ff8600a78") + "}]}"));
}

TEST(Challenge, BudgetHasADefaultAndIsClamped) {
  const auto budget = [](const std::string& member) {
    return nchal_parse_request((R"({"v":2,"n":"00","items":[])" + member + '}').c_str()).value().budget;
  };
  // Without the member the budget is 250 ms. A given one is kept between 1 ms and 10 s, so 0
  // becomes 1 ms and not "no limit".
  EXPECT_EQ(budget(""), 250ms);
  EXPECT_EQ(budget(R"(,"b":0)"), 1ms);
  EXPECT_EQ(budget(R"(,"b":700)"), 700ms);
  EXPECT_EQ(budget(R"(,"b":1000000000000000)"), 10s);
}

TEST(Challenge, ASpentBudgetStopsTheChainAndTheItemsAfterIt) {
  // Ten million rounds are the most a challenge may ask for and are meant to outlast 20 ms. After
  // that, an unknown kind is answered with "budget" instead of "unsupported", but parameters of
  // the wrong type are still reported as a bad request.
  EXPECT_THAT(
      respond(with_items(R"({"id":1,"kind":"rc","params":{"s":"00","k":10000000}},{"id":2,"kind":"other"},)"
                         R"({"id":3,"kind":"rc","params":0})",
                         /*budgetMs=*/20)),
      EndsWith(
          R"([{"id":1,"kind":"rc","reply":{"err":"budget"}},{"id":2,"kind":"other","reply":{"err":"budget"}},)"
          R"({"id":3,"kind":"rc","reply":{"err":"bad_request"}}]})"));
}

}  // namespace
}  // namespace quorrin::native
