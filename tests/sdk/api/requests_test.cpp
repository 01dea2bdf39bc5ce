#include "platform/crypto.h"
#include "sdk/api/user_agent.h"
#include "sdk/support/encoding.h"
#include "tests/sdk/api/api_fixture.h"

namespace quorrin {
namespace {

using standin::kTicketPath;
using standin::kVerifyPath;
using standin::Proof;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

using Requests = ApiTest;

Json without(Json body, std::initializer_list<const char*> keys) {
  for (const char* key : keys) EXPECT_EQ(body.erase(key), 1) << key;
  return body;
}

TEST_F(Requests, ThePreconnectGoesToTheHostThatAnsweredLastAndOutlivesItsClient) {
  {
    QuorrinApi api(config, apiServices());
    script({Reply::stalledConnecting()});
    runtime.run(api.createTicket("", "", std::nullopt, runtime.now() + 15s));
    script({Reply::stalledAnswering()});
    api.preconnect();
  }
  runtime.advance(1min);

  ASSERT_EQ(hostsTried(), "3");
  EXPECT_EQ(http.attempts[0].method, "HEAD");
  EXPECT_EQ(http.attempts[0].timeout, 5s);
}

TEST_F(Requests, APreconnectIsNotSentAgainWithinTheTimeThatOneToItsHostMayTake) {
  const auto preconnectFromANewClient = [&] { QuorrinApi(config, apiServices()).preconnect(); };
  for (int client = 0; client < 3; ++client) preconnectFromANewClient();
  runtime.advance(5s - 1ms);
  preconnectFromANewClient();
  ASSERT_EQ(http.attempts.size(), 1);

  runtime.advance(1ms);
  preconnectFromANewClient();
  runtime.settle();
  EXPECT_EQ(http.attempts.size(), 2);
}

TEST_F(Requests, TheTicketRequestCarriesTheConfigurationTheSignalsAndTheDevice) {
  config.action = "login";
  config.account = "";
  config.forceType = "slider";
  config.forceDifficulty = "hard";
  config.lang = " de ";
  const auto ticket = runtime.run(api().createTicket("device-1", "print", "server", runtime.now() + 15s));

  const auto arrival = lastArrival(kTicketPath);
  EXPECT_EQ(ticket.ticketId, arrival.answer["data"]["ticket"]);
  EXPECT_EQ(arrival.registration, Proof::valid);
  EXPECT_EQ(arrival.body["signals"]["src"], "native");
  EXPECT_EQ(without(arrival.body, {"signals", "device"}), Json::parse(R"({
    "app_key": "app-key", "action": "login", "platform": "ios", "sdk_version": "ios-1.2.0",
    "device_id": "device-1", "fp": "print", "pkg": "com.example.shop", "bundle_id": "com.example.shop",
    "caps": ["integ@1", "nchal@2", "nchal_rc@1", "init_inline@1"], "lang": "de", "ts": 1800000000,
    "account": "", "force_type": "slider", "force_difficulty": "hard", "server_token": "server"})"));
  EXPECT_EQ(without(arrival.request.headers, {"X-Captcha-Eph-Pub"}),
            Json({{"Content-Type", "application/octet-stream"},
                  {"Accept", "application/json"},
                  {"X-SDK-Version", "ios-1.2.0"},
                  {"X-Captcha-Enc", "1"},
                  {"X-App-Key", "app-key"},
                  {"User-Agent", userAgent(host)}}));
}

TEST_F(Requests, TheTicketRequestLeavesOutWhatItDoesNotHave) {
  config = QuorrinConfig("");
  runtime.run(api().createTicket("", "", "", runtime.now() + 15s));

  const auto arrival = lastArrival(kTicketPath);
  for (const char* key : {"account", "force_type", "force_difficulty", "server_token", "device"}) {
    EXPECT_FALSE(arrival.body.contains(key)) << key;
  }
  EXPECT_FALSE(arrival.request.headers.contains("X-App-Key"));
  EXPECT_THAT(host.printed, IsEmpty());
}

TEST_F(Requests, ABodyThatCannotBeWrittenFailsEachAttemptUnsent) {
  config.account = "\xff";
  config.retry = "never";
  EXPECT_EQ(ticketError(), "Invalid response format");
  EXPECT_THAT(http.attempts, IsEmpty());
  for (const auto apiHost : settings::kApiHosts) {
    EXPECT_TRUE(logged(fmt::format("Bootstrap request (/v1/ticket/create) failed ({}, attempt 1): {}",
                                   apiHost, "Invalid response format")));
  }
}

TEST_F(Requests, EachAttemptIsSealedAnewAndOnlyNativeVerifyRenewsItsTime) {
  service.respondWith(kTicketPath, {503}, 3);
  service.respondWith(kVerifyPath, {503});
  verify(createTicket());

  const auto tickets = service.arrivals(kTicketPath);
  ASSERT_EQ(tickets.size(), 4);
  EXPECT_EQ(tickets[0].body, tickets[3].body);
  EXPECT_NE(tickets[0].request.header("X-Captcha-Eph-Pub"), tickets[1].request.header("X-Captcha-Eph-Pub"));
  EXPECT_EQ(tickets[1].request.header("X-Quorrin-Attempt"), "2");
  EXPECT_EQ(tickets[3].request.header("X-Quorrin-Attempt"), "4");

  const auto verifies = service.arrivals(kVerifyPath);
  ASSERT_EQ(verifies.size(), 2);
  EXPECT_EQ(verifies[1].body["ts"], verifies[0].body["ts"].get<int>() + 1);
  EXPECT_EQ(without(verifies[0].body, {"ts"}), without(verifies[1].body, {"ts"}));
}

TEST_F(Requests, EitherHeaderMarksATicketAnswerAsSealed) {
  config.retry = "never";
  const auto answeredWith = [&](const HttpHeaders& headers) {
    http.handler = [&](const HttpRequest& request) {
      Reply reply = answeredBy(service)(request);
      std::get<HttpResponse>(reply.outcome).headers = headers;
      return reply;
    };
    return ticketError();
  };
  EXPECT_EQ(answeredWith({{"x-captcha-enc", "1"}, {"Content-Type", "application/json"}}), "no error");
  EXPECT_EQ(answeredWith({{"Content-Type", "Application/Octet-Stream; charset=binary"}}), "no error");
  EXPECT_EQ(answeredWith({{"X-Captcha-Enc", "0"}}), JsonError().what());

  script({HttpResponse{200, {}, R"({"code": 0, "data": {"ticket": "plain"}})"}});
  EXPECT_EQ(createTicket().ticketId, "plain");
}

TEST_F(Requests, AnAnswerSealedWithAnotherKeyIsNotRetried) {
  const auto ticket = createTicket();
  always(HttpResponse{200, {{"X-Captcha-Enc", "1"}}, standin::seal(R"({"code": 0})", Bytes(32, 'k'))});

  EXPECT_EQ(ticketError(), "[-1/aes_gcm_decrypt_failed] aes_gcm_decrypt_failed");
  EXPECT_TRUE(logged("Bootstrap response decrypt failed: aes_gcm_decrypt_failed"));
  EXPECT_THROW(verify(ticket), JsonError);
  EXPECT_TRUE(logged("Sealed request: request may have reached the server, not replayed"));
  EXPECT_EQ(hostsTried(), "00");
}

TEST_F(Requests, ATicketsManifestTakesEffectAndCanStartAttestation) {
  createTicket();
  runtime.advance(1s);
  EXPECT_THAT(host.printed, Not(Contains(HasSubstr("collect manifest"))));

  service.configure({.collectManifest = manifestAllowing("device.model", /*version=*/4)});
  createTicket();
  runtime.advance(1s);
  EXPECT_TRUE(logged("collect manifest: accepted; in effect v=4 hash=abc"));
  EXPECT_THAT(host.logged, IsEmpty());
  EXPECT_EQ(attestation.keys.count, 0);

  host.variables["QUORRIN_SIGNALS_TIMING"] = "1";
  service.configure({.collectManifest = manifestAllowing("app.attest")});
  createTicket();
  runtime.advance(1s);
  EXPECT_TRUE(logged("collect manifest: accepted; in effect v=5 hash=abc"));
  EXPECT_THAT(host.logged, Contains("[Quorrin] collect manifest: accepted; in effect v=5 hash=abc"));
  EXPECT_EQ(attestation.keys.count, 1);
}

TEST_F(Requests, NativeVerifyIsSealedAndSignedForItsTicket) {
  host.languages = {"ja-JP"};
  const auto ticket = createTicket();
  const auto response = verify(ticket);

  const auto arrival = lastArrival(kVerifyPath);
  EXPECT_EQ(response.status, "pass");
  EXPECT_EQ(arrival.deviceSignature, Proof::valid);
  EXPECT_EQ(without(arrival.body, {"signals", "dsig", "dts", "ts"}),
            Json({{"ticket", ticket.ticketId}, {"nonce", "7"}, {"device_id", "device-1"}, {"fp", ""}}));
  EXPECT_EQ(Json(arrival.request.headers), Json({{"Content-Type", "application/octet-stream"},
                                                 {"Accept", "application/json"},
                                                 {"Accept-Language", "ja"},
                                                 {"X-SDK-Version", "ios-1.2.0"},
                                                 {"X-Captcha-Enc", "1"},
                                                 {"X-Captcha-Accept-Enc", "1"},
                                                 {"X-Captcha-Cid", ticket.ticketId},
                                                 {"X-Captcha-Comp", "gzip"},
                                                 {"User-Agent", userAgent(host)}}));

  EXPECT_THAT(host.printed, Contains(HasSubstr("(decrypted): {")).Times(2));
  EXPECT_THAT(host.printed, Not(Contains(HasSubstr(*ticket.ephemeralKey))));
  EXPECT_THAT(host.printed, Not(Contains(HasSubstr(*response.token))));

  EXPECT_EQ(verifyError(ticket), "[400/challenge_completed] The ticket has been used");
  EXPECT_TRUE(logged("API error: code=400, msg=The ticket has been used, error=challenge_completed"));
}

TEST_F(Requests, NativeVerifySendsNothingWithoutAUsableKey) {
  EXPECT_THAT(verifyError({.ticketId = "t"}), HasSubstr("[-1/missing_ephemeral_key]"));
  EXPECT_THAT(verifyError({.ticketId = "t", .ephemeralKey = ""}), HasSubstr("[-1/missing_ephemeral_key]"));
  EXPECT_THAT(verifyError({.ticketId = "t", .ephemeralKey = std::string(63, 'a')}),
              HasSubstr("[-1/encrypt_failed]"));
  EXPECT_THAT(http.attempts, IsEmpty());
}

TEST_F(Requests, NativeVerifyCarriesWhatEvidenceThereIs) {
  service.configure({.bits = 0, .integrity = true});
  allowOnly("device.model");
  verify(createTicket());
  EXPECT_FALSE(lastArrival(kVerifyPath).body.contains("integ"));
  EXPECT_EQ(lastArrival(kVerifyPath).deviceSignature, Proof::valid)
      << "signed with the nonce of the integ object";
  EXPECT_TRUE(logged("Integrity report unavailable, omitted"));

  allowOnly("app.attest");
  auto ticket = createTicket();
  ticket.integ = Json::object();
  verify(ticket, saying(R"({"b": 1, "a": 2})"));
  EXPECT_TRUE(logged("Integrity report attached (keys: a,attest,b)"));
  EXPECT_EQ(lastArrival(kVerifyPath).body["integ"]["attest"]["attestation"],
            encodeBase64("attestation|key-1|" + crypto::sha256("7")));
}

TEST_F(Requests, ASlowKeychainOrReporterCostsOnlyItsLimit) {
  service.configure({.bits = 0, .integrity = true});
  verify(createTicket());
  keychain.slowDown(runtime, 1min);
  config = QuorrinConfig("another-app-key");
  QuorrinApi api(config, apiServices());
  const auto slowReporter = [&](const std::string&, const std::string&) {
    runtime.advance(1min);
    return std::optional<std::string>(R"({"late": 1})");
  };
  const auto flow = [&]() -> Task<> {
    const auto ticket = co_await api.createTicket("", "", std::nullopt, runtime.now() + 15s);
    const NativeVerifyInput input{ticket.ticketId,     "7",          "",          "",
                                  ticket.ephemeralKey, ticket.integ, slowReporter};
    co_await api.nativeVerify(input);
  };

  script({});
  const Instant start = runtime.now();
  runtime.run(flow());

  ASSERT_EQ(hostsTried(), "00");
  EXPECT_EQ(http.attempts[0].at - start, 500ms);
  EXPECT_EQ(http.attempts[1].at - start, 500ms + 1500ms + 200ms);
  EXPECT_EQ(lastArrival(kTicketPath).registration, Proof::absent);
  EXPECT_EQ(lastArrival(kVerifyPath).answer["data"]["status"], "pass");
}

}  // namespace
}  // namespace quorrin
