/*
 * Plays the page's side of the message bridge and checks how the dialog reacts. A test presents a
 * dialog, posts messages to it as JSON text, and then reads the outcome from the listener, the
 * fake dialog's card and scripts, the printed log or the opened URLs. Settings have to be changed
 * before present(), because the controller is built from them there. Values of the wrong type are
 * treated as missing, and a message that cannot be understood has no effect on the listener.
 */
#include "tests/sdk/dialog/dialog_test.h"

namespace quorrin {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::Not;

struct Bridge : DialogTest {
  QuorrinError errorFrom(const std::string& data) {
    // Each call gets a new dialog, so a failure that ended the one before cannot block this one.
    present();
    post("error", data);
    return listener->error.value();
  }

  /// The scripts that answer one message.
  std::vector<std::string> repliesTo(const std::string& message, bool fromMainFrame = true) {
    present();
    // Goes around post() because the caller supplies the whole message and chooses the frame it
    // comes from.
    dialog().post(message, fromMainFrame);
    runtime.advance(200ms);
    return dialog().scripts;
  }
};

TEST_F(Bridge, DropsMalformedMessagesInSilence) {
  setup.config.debug = true;
  present();
  // Removes what presenting printed, so that the exact comparison below sees the messages alone.
  host.printed.clear();
  // The bodies are, in turn, empty, not JSON, without a type, not an object, with a type that is
  // no string, cut off, not UTF-8, and nested 200,000 levels deep, which could exhaust the stack
  // of a parser that recursed without a limit.
  const std::string bodies[] = {"",
                                "close",
                                "{}",
                                R"("close")",
                                R"([{"type":"close"}])",
                                R"({"type":7})",
                                R"({"type":"close")",
                                "{\"type\":\"close\",\"data\":\"\xff\"}",
                                R"({"type":"close","data":)" + std::string(200'000, '[')};
  for (const auto& body : bodies) dialog().post(body);
  // This one is well formed, so it is logged. Types are matched by case, which makes "Close"
  // unknown and leaves the dialog open.
  post("Close");
  EXPECT_THAT(heard(), IsEmpty());
  EXPECT_THAT(host.printed,
              ElementsAre("[Quorrin] JSBridge received: Close", "[Quorrin] Unknown message type: Close"));
}

TEST_F(Bridge, SuccessCarriesTheTokenOrTheDefaults) {
  present();
  post("success", R"({"token":"pass","challengeId":"c1","ttl":60})");
  EXPECT_EQ(listener->result->passToken(), "pass");
  EXPECT_EQ(listener->result->challengeId(), "c1");
  EXPECT_EQ(listener->result->ttl(), 60);
  EXPECT_FALSE(listener->result->isOffline() || listener->result->isClientOnly());

  present();
  // A token or ttl of the wrong type is not converted: the number 5 gives an empty token and "60"
  // gives the default of 300.
  post("success", R"({"token":5,"ttl":"60"})");
  EXPECT_EQ(listener->result->passToken(), "");
  EXPECT_EQ(listener->result->ttl(), 300);
}

TEST_F(Bridge, AFailureIsFinalUnlessThePageRetriesWithTheSameTicket) {
  present();
  post("error", R"({"code":"a","canRetry":true})");
  // The string "yes" is not the boolean true, so no new ticket is asked for and the retry stands.
  post("error", R"({"code":"b","canRetry":true,"needNewTicket":"yes"})");
  post("error", R"({"code":"c","canRetry":true,"needNewTicket":true})");
  EXPECT_THAT(heard(), ElementsAre("retrying a", "retrying b", "failed c", "dismissed"));

  present();
  // Unlike an error, an offline message ends the dialog even when it says canRetry.
  post("offline", R"({"canRetry":true})");
  EXPECT_THAT(heard(), ElementsAre("failed offline_requested", "dismissed"));
}

TEST_F(Bridge, AnErrorIsBuiltFromWhatThePageSays) {
  // The "error" text is preferred to "message", and the address inside it must not reach the app.
  // The wait of 1.2 is rounded up to 2, so that the app does not retry too early, and the class is
  // derived from the code.
  const auto full = errorFrom(R"({"code":"qps_exceeded","error":"See https://a.example/x","message":"no",
      "detail":{"left":[2]},"retryable":false,"retry_after":1.2,"reason":"busy"})");
  EXPECT_THAT(full.message(), testing::AllOf(testing::StartsWith("See"), Not(ContainsRegex("example"))));
  EXPECT_EQ(full.detail(), R"({"left":[2]})");
  EXPECT_FALSE(full.retryable());
  EXPECT_EQ(full.retryAfter(), 2);
  EXPECT_EQ(full.reason(), "busy");
  EXPECT_EQ(full.errorClass(), "rate_limit");

  const auto bare = errorFrom("7");
  EXPECT_EQ(bare.code(), "unknown");
  EXPECT_EQ(bare.message(), "Unknown error");
  EXPECT_EQ(bare.detail(), std::nullopt);

  // A key that is present wins even when it is null, so the 5 under the other spelling is not
  // used.
  EXPECT_EQ(errorFrom(R"({"retryAfter":null,"retry_after":5})").retryAfter(), std::nullopt);
}

TEST_F(Bridge, AServerTokenErrorIsRetryableWhenTheAppCanFetchAnother) {
  const std::string data = R"({"code":"server_token_invalid"})";
  EXPECT_FALSE(errorFrom(data).retryable());
  // The provider does nothing. That one is set at all is what makes the error retryable.
  setup.config.serverTokenProvider = [](const QuorrinTokenProvider::Completion&) {};
  EXPECT_TRUE(errorFrom(data).retryable());
}

TEST_F(Bridge, OddSizesKeepTheCardSane) {
  // A type_change takes both sides or neither: a height of -1 also discards the width of 300. A
  // resize judges each side by itself: in the last row 1e300 is refused and the width stays 340,
  // while the largest 64-bit integer is taken and becomes 2^63 as a double.
  const struct {
    const char* type;
    const char* data;
    Size card;
  } cases[] = {
      {"type_change", R"({"size":{"width":300,"height":200}})", {300, 200}},
      {"type_change", R"({"size":[300,200]})", {340, 380}},
      {"type_change", R"({"size":{"width":300,"height":-1}})", {340, 380}},
      {"resize", R"({"width":300.5,"height":true})", {340, 380}},
      {"resize", R"({"width":1e300,"height":9223372036854775807})", {340, 0x1p63}},
  };
  for (const auto& each : cases) {
    present();
    post(each.type, each.data);
    // A resize that names no side must leave the card as the case left it.
    post("resize");
    EXPECT_EQ(dialog().cardSize, each.card) << each.data;
  }
}

TEST_F(Bridge, ASizeOfZeroConfirmsTheCardAndABadLayoutIsIgnored) {
  for (const auto* type : {"resize", "type_change"}) {
    present();
    dialog().finishLoad();
    post("layout", R"({"w":340,"h":380})");
    post("layout", R"({"w":true,"h":380})");
    // One text serves both types: resize reads the outer width, type_change the one inside size.
    post(type, R"({"width":0,"size":{"width":0}})");
    EXPECT_TRUE(dialog().cardRevealed) << type;
  }
}

TEST_F(Bridge, SizesAreLoggedWithTheLastDisplayType) {
  setup.config.debug = true;
  present();
  post("type_change", R"({"displayType":"click","size":{"width":320,"height":400}})");
  // The height is left out, so it stays 400 from the message before, as does the display type.
  post("resize", R"({"width":300})");
  EXPECT_THAT(host.printed, testing::IsSupersetOf({"[Quorrin] Type changed to: click, size: 320.0x400.0",
                                                   "[Quorrin] Resize to: 300.0x400.0, type: click",
                                                   "[Quorrin] WebView resized to: 300.0x400.0"}));
}

TEST_F(Bridge, OpensOnlyWhatIsAUrl) {
  present();
  for (const auto* data : {R"({"url":"no url"})", R"({"url":1})", R"({"url":"https://a.example/terms"})"}) {
    post("open_url", data);
  }
  EXPECT_THAT(ui.openedUrls, ElementsAre("https://a.example/terms"));
  // Following a link must not close the dialog.
  EXPECT_TRUE(ui.hasOpenDialog());
}

TEST_F(Bridge, SignsOnlyForTheMainFrameAndItsOwnTicket) {
  // A pattern is used because the signature and its time are not fixed by the test.
  const auto signature = ElementsAre(ContainsRegex(R"(\["r1",\{"dsig":".+","dts":[0-9]+\}\])"));
  const auto null = ElementsAre(EndsWith(R"((["r1",null]);)"));
  const std::string plain = R"({"type":"device_sign","id":"r1"})";
  EXPECT_THAT(repliesTo(plain), null);

  // Binds the key to t1, the ticket of the setup. From here on a request without a context or with
  // t1 is signed, while t2 is refused.
  bindTicket();
  EXPECT_THAT(repliesTo(plain), signature);
  EXPECT_THAT(repliesTo(R"({"type":"device_sign","id":"r1","data":{"context":"t1"}})"), signature);
  EXPECT_THAT(repliesTo(R"({"type":"device_sign","id":"r1","data":{"context":"t2"}})"), null);
  EXPECT_THAT(repliesTo(plain, /*fromMainFrame=*/false), null);
  // An id with a space makes the whole request invalid, so there is no reply at all, not even
  // null.
  EXPECT_THAT(repliesTo(R"({"type":"device_sign","id":"r 1"})"), IsEmpty());
}

TEST_F(Bridge, ASignatureThatIsLateIsAnsweredOnceWithNull) {
  bindTicket();
  present();
  // The keychain is slowed after the ticket is bound, because the registration in bindTicket has a
  // limit of 1 s itself. The prewarm for another key then starts before the signature is asked
  // for.
  keychain.slowDown(runtime, 1s);
  identity.prewarm("another-app-key");
  dialog().post(R"({"type":"device_sign","id":"r1"})");
  // Long enough for the late signature to finish, so a second reply would show up in the scripts.
  runtime.advance(1min);
  EXPECT_THAT(dialog().scripts, ElementsAre(EndsWith(R"((["r1",null]);)")));
}

}  // namespace
}  // namespace quorrin
