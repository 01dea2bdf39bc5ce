#include <curl/curl.h>
#include <gmock/gmock.h>
#include <netdb.h>
#include <openssl/pem.h>
#include <pthread.h>
#include <quorrin/linux.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "platform/linux/linux_http.h"
#include "platform/linux/module_name.h"
#include "platform/linux/trusted_roots.h"
#include "platform/runtime.h"
#include "sdk/public/build_settings.h"
#include "testing/refused_allocations.h"
#include "testing/service/server.h"

namespace {
std::atomic<bool> lookupIsStuck = false;
}  // namespace

/// The resolver of this program, so that no lookup leaves the machine. It knows no name, and one hangs it.
extern "C" [[gnu::visibility("default")]] int getaddrinfo(const char* name, const char*, const addrinfo*,
                                                          addrinfo**) {
  if (std::string_view(name) != "stuck.test") return EAI_NONAME;
  lookupIsStuck = true;
  while (true) pause();
}

namespace quorrin {
namespace {

using Code = TransportError::Code;
using standin::Fault;
using testing::SizeIs;

constexpr auto kHost = settings::kApiHosts[0];
constexpr auto kOtherHost = settings::kApiHosts[1];

std::string url(std::string_view host, const std::string& path = "/") {
  return "https://" + std::string(host) + path;
}

HttpRequest post(std::string_view host = kHost) {
  return {.method = "POST", .url = url(host), .body = "body"};
}

struct Ending {
  HttpResponse response;
  std::optional<Code> code;
  std::string description;
  bool sent = true;
};

MATCHER_P(IsAnswer, status, "") {
  *result_listener << "status " << arg.response.status << ", " << arg.description;
  return !arg.code && arg.response.status == status;
}

MATCHER_P2(IsFailure, code, sent, "") {
  *result_listener << static_cast<int>(arg.code.value_or(Code{})) << " " << arg.description << ", sent "
                   << arg.sent;
  return arg.code == code && arg.sent == sent;
}

Task<Ending> endingOf(Task<HttpResponse> exchange) {
  Ending ending;
  try {
    ending.response = co_await exchange;
  } catch (const TransportError& error) {
    ending = {{}, error.code(), error.what(), error.requestSent()};
  }
  co_return ending;
}

std::future<Ending> start(Http& http, HttpRequest request, std::stop_token stop = {}) {
  const auto ended = std::make_shared<std::promise<Ending>>();
  spawn(systemRuntime().background(), endingOf(http.send(std::move(request))), std::move(stop))
      .then([ended](const Ending& ending) { ended->set_value(ending); });
  return ended->get_future();
}

void waitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(1ms);
}

class Https : public testing::Test {
 protected:
  Https() {
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      unsetenv(name);
    }
    // GIO's resolver for a desktop other than GNOME's goes by the variables.
    unsetenv("XDG_CURRENT_DESKTOP");
  }

  Ending send(HttpRequest request) { return start(http, std::move(request)).get(); }

  standin::Service service;
  standin::Server server{service};
  LinuxHttp http{server.proxyUrl(), server.certificatePath()};
};

TEST_F(Https, CarriesARequestAndItsAnswerWhateverTheStatus) {
  const Bytes bytes("\0\1\r\n\xff", 5);
  const Bytes large(2 << 20, '\0');
  service.respondWith("/path", {503, {{"Retry-After", "  7 "}}, bytes});

  const Ending ending =
      send({.method = "POST", .url = url(kHost, "/path"), .headers = {{"X-Name", "value"}}, .body = large});

  EXPECT_THAT(ending, IsAnswer(503));
  EXPECT_EQ(ending.response.body, bytes);
  EXPECT_EQ(findHeader(ending.response.headers, "retry-after"), "7");
  const auto arrived = service.arrivals().at(0).request;
  EXPECT_EQ(arrived.method, "POST");
  EXPECT_TRUE(arrived.body == large);
  EXPECT_EQ(arrived.header("X-Name"), "value");
  EXPECT_FALSE(arrived.headers.contains("Expect"));
}

TEST_F(Https, NoHeaderValueAddsAHeader) {
  HttpRequest request = post();
  request.headers = {{"A", "1\r\nEvil: 1"}, {"B", "2\nEvil: 2"}, {"C", Bytes("3\0x", 3)}, {"D", ""}};
  EXPECT_THAT(send(request), IsAnswer(200));

  const auto arrived = service.arrivals().at(0).request;
  EXPECT_EQ(arrived.header("A"), "1  Evil: 1");
  EXPECT_EQ(arrived.header("B"), "2 Evil: 2");
  EXPECT_EQ(arrived.header("C"), "3 x");
  EXPECT_TRUE(arrived.headers.contains("D"));
}

TEST_F(Https, KeepsAConnectionToEveryHost) {
  for (int round = 0; round < 2; ++round) {
    for (const auto host : settings::kApiHosts) {
      EXPECT_THAT(send(round == 0 ? HttpRequest{"HEAD", url(host)} : post(host)), IsAnswer(200));
    }
  }
  for (const auto host : settings::kApiHosts) EXPECT_EQ(server.handshakes(host), 1) << host;
}

TEST_F(Https, RequestsSideBySideEachArriveOnce) {
  std::vector<std::future<Ending>> endings;
  for (int index = 0; index < 20; ++index) endings.push_back(start(http, post()));
  for (auto& ending : endings) EXPECT_THAT(ending.get(), IsAnswer(200));
  EXPECT_THAT(service.arrivals(), SizeIs(20));
}

TEST_F(Https, AKeptConnectionThatTheServerHasClosedIsReplaced) {
  server.setFault(kHost, Fault::closeIdle);
  for (int index = 0; index < 3; ++index) EXPECT_THAT(send(post()), IsAnswer(200));
  EXPECT_THAT(service.arrivals(), SizeIs(3));
}

TEST_F(Https, ARequestThatWasDroppedIsNotSentAgain) {
  // Two kept connections: the first drop leaves libcurl another to try, the second leaves it none.
  while (server.handshakes(kHost) < 2) {
    auto first = start(http, post());
    send(post());
    first.get();
  }
  server.setFault(kHost, Fault::drop);
  for (int round = 0; round < 2; ++round) {
    const auto before = service.arrivals().size();
    EXPECT_THAT(send(post()), IsFailure(Code::connectionLost, true));
    EXPECT_THAT(service.arrivals(), SizeIs(before + 1));
  }
}

TEST_F(Https, ChecksTheCertificateAndItsName) {
  EXPECT_THAT(send(post("unnamed.test")), IsFailure(Code::certificateUntrusted, false));
  for (const char* certificate : {"", "/no/such/file.pem"}) {
    LinuxHttp stranger(server.proxyUrl(), certificate);
    EXPECT_THAT(start(stranger, post()).get(), IsFailure(Code::certificateUntrusted, false));
  }
  EXPECT_THAT(service.arrivals(), SizeIs(0));
}

TEST_F(Https, TheExtraCertificateIsTrustedBesideTheSystems) {
  const auto roots = trustedRoots(server.certificatePath());
  for (const char* path : {server.certificatePath().c_str(), curl_version_info(CURLVERSION_NOW)->cainfo}) {
    const Owned<BIO, BIO_free> file(BIO_new_file(path, "r"));
    const Owned<X509, X509_free> certificate(PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr));
    const Owned<X509_STORE_CTX, X509_STORE_CTX_free> check(X509_STORE_CTX_new());
    X509_STORE_CTX_init(check.get(), roots.get(), certificate.get(), nullptr);
    X509_STORE_CTX_set_flags(check.get(), X509_V_FLAG_NO_CHECK_TIME);
    EXPECT_EQ(X509_verify_cert(check.get()), 1) << path;
  }
}

TEST_F(Https, SaysWhyNothingWasSent) {
  server.setFault(kHost, Fault::refuse);
  EXPECT_THAT(send(post()), IsFailure(Code::cannotConnectToHost, false));
  EXPECT_THAT(send({.url = "https://bad host/"}), IsFailure(Code::badUrl, false));
  EXPECT_THAT(send({.url = "http://plain.test/"}), IsFailure(Code::secureConnectionRequired, false));
  EXPECT_THAT(send({.url = "file:///etc/hostname"}), IsFailure(Code::unsupportedUrl, false));
  EXPECT_THAT(send({.url = url(kOtherHost), .timeout = 0s}), IsFailure(Code::timedOut, false));

  LinuxHttp direct("", "");
  EXPECT_THAT(start(direct, post()).get(), IsFailure(Code::cannotFindHost, false));
  EXPECT_THAT(start(direct, post("127.0.0.1:1")).get(), IsFailure(Code::cannotConnectToHost, false));
  EXPECT_THAT(service.arrivals(), SizeIs(0));
}

TEST_F(Https, TheConnectDeadlineEndsOnlyARequestThatHasNotLeft) {
  HttpRequest request = post();
  request.timeout = 1h;
  request.connectTimeout = 50ms;
  for (const Fault fault : {Fault::stallTunnel, Fault::stallHandshake}) {
    server.setFault(kHost, fault);
    const Ending ending = send(request);
    EXPECT_THAT(ending, IsFailure(Code::timedOut, false));
    EXPECT_EQ(ending.description, "connect timed out");
  }

  server.setFault(kHost, Fault::none);
  send(post());
  server.setFault(kHost, Fault::stallAnswer);
  request.timeout = 1500ms;
  request.connectTimeout = 1s;
  const Instant begun = systemRuntime().now();
  EXPECT_THAT(send(request), IsFailure(Code::timedOut, true));
  EXPECT_GT(systemRuntime().now() - begun, 1400ms);
}

TEST_F(Https, CancellingEndsARequestAndTellsWhetherItHadLeft) {
  for (const bool sent : {false, true}) {
    server.setFault(kHost, sent ? Fault::stallAnswer : Fault::stallHandshake);
    std::stop_source stop;
    auto ending = start(http, post(), stop.get_token());
    waitUntil([&] { return sent ? !service.arrivals().empty() : server.tunnels(kHost) > 0; });
    stop.request_stop();
    EXPECT_THAT(ending.get(), IsFailure(Code::cancelled, sent));
    EXPECT_THAT(start(http, post(), stop.get_token()).get(), IsFailure(Code::cancelled, false));
  }
  EXPECT_THAT(service.arrivals(), SizeIs(1));
}

TEST_F(Https, ANameLookupThatHangsHoldsUpNothing) {
  LinuxHttp direct("", "");
  std::stop_source stop;
  auto ending = start(direct, post("stuck.test"), stop.get_token());
  waitUntil([] { return lookupIsStuck.load(); });
  stop.request_stop();
  EXPECT_THAT(ending.get(), IsFailure(Code::cancelled, false));
  EXPECT_THAT(start(direct, post()).get(), IsFailure(Code::cannotFindHost, false));
}

TEST_F(Https, OnlyAGetFollowsARedirectAndOnlyToHttps) {
  service.respondWith("/moved", {307, {{"Location", url(kOtherHost)}}}, 2);
  service.respondWith("/plain", {302, {{"Location", "http://" + std::string(kOtherHost) + "/"}}});
  service.respondWith("/loop", {302, {{"Location", "/loop"}}}, standin::Service::kAlways);

  EXPECT_THAT(send({.method = "POST", .url = url(kHost, "/moved"), .body = "body"}), IsAnswer(307));
  EXPECT_THAT(send({.url = url(kHost, "/plain")}), IsFailure(Code::secureConnectionRequired, true));
  EXPECT_EQ(server.tunnels(kOtherHost), 0);
  EXPECT_THAT(send({.url = url(kHost, "/loop")}), IsFailure(Code::tooManyRedirects, true));

  const Ending followed = send({.url = url(kHost, "/moved")});
  EXPECT_THAT(followed, IsAnswer(200));
  EXPECT_EQ(findHeader(followed.response.headers, "Location"), std::nullopt);
}

TEST_F(Https, AnAnswerBeyondTheLimitIsAnError) {
  service.respondWith("/", {200, {}, Bytes(100, 'x')}, 2);
  EXPECT_THAT(send({.url = url(kHost), .maxAnswerSize = 100}), IsAnswer(200));
  EXPECT_THAT(send({.url = url(kHost), .maxAnswerSize = 99}), IsFailure(Code::answerTooLarge, true));

  standin::Response padded;
  for (int index = 0; index < 100; ++index)
    padded.headers.emplace("X-" + std::to_string(index), Bytes(3000, 'x'));
  service.respondWith("/", padded);
  EXPECT_THAT(send(post()), IsFailure(Code::answerTooLarge, true));

  service.respondWith("/", {200, {}, Bytes((32 << 20) + 1, 'x')});
  EXPECT_THAT(send(post()), IsFailure(Code::answerTooLarge, true));

  server.setFault(kHost, Fault::endlessAnswer, "/endless");
  EXPECT_THAT(send({.url = url(kHost, "/endless")}), IsFailure(Code::answerTooLarge, true));
  EXPECT_THAT(send({.url = url(kHost)}), IsAnswer(200));
}

TEST_F(Https, AnAnswerThatMemoryIsTooShortToTakeFailsItsRequestAndNoOther) {
  constexpr std::size_t kSize = (3 << 20) + 7;
  service.respondWith("/large", {200, {}, Bytes(kSize, 'x')}, 2);
  server.setFault(kHost, Fault::stallAnswer, "/stalled");
  auto bystander = start(http, {.url = url(kHost, "/stalled"), .timeout = 2s});
  waitUntil([&] { return !service.arrivals().empty(); });

  // The string that the body passes into, with room for its end.
  refusals::refuse({.thread = "quorrin-https", .count = refusals::kEvery, .size = kSize + 1});
  const Ending ending = send({.url = url(kHost, "/large")});
  refusals::stop();
  EXPECT_THAT(ending, IsFailure(Code::unknown, true));
  EXPECT_EQ(ending.description, "the transfer broke down");

  EXPECT_THAT(bystander.get(), IsFailure(Code::timedOut, true));
  EXPECT_THAT(send({.url = url(kHost, "/large")}), IsAnswer(200));
}

TEST_F(Https, TheProxyVariablesCountUnlessAProxyIsNamed) {
  setenv("https_proxy", server.proxyUrl().c_str(), 1);
  {
    LinuxHttp byVariables("", server.certificatePath());
    EXPECT_THAT(start(byVariables, post()).get(), IsAnswer(200));
  }
  setenv("https_proxy", "http://127.0.0.1:1", 1);
  setenv("no_proxy", "*", 1);
  EXPECT_THAT(send(post()), IsAnswer(200));
}

TEST_F(Https, WithoutItsModuleEveryRequestFailsAsWhereTheNetworkCannotBeReached) {
  // No such file, and a file that is no library.
  const LinuxHttp::ModuleLoader missing = [] { return loadHttpsModule("/no/such/module.so"); };
  const LinuxHttp::ModuleLoader broken = [] { return loadHttpsModule("/etc/hostname"); };
  for (const auto loader : {missing, broken}) {
    LinuxHttp unloaded(server.proxyUrl(), server.certificatePath(), systemProxyLookup(), loader);
    for (int request = 0; request < 2; ++request) {
      const Ending ending = start(unloaded, post()).get();
      EXPECT_THAT(ending, IsFailure(Code::notConnectedToInternet, false));
      EXPECT_THAT(ending.description, testing::StartsWith("No HTTPS: "));
    }
  }
  EXPECT_THAT(service.arrivals(), SizeIs(0));
}

TEST_F(Https, ALoadOfTheModuleThatRunsOutOfMemoryFailsItsRequestAndTheNextLoadsAgain) {
  // The module's path, as the load finds it.
  refusals::refuse({.thread = "quorrin-work", .size = std::strlen(httpsModulePath()) + 1});
  const Ending ending = send(post());
  refusals::stop();
  ASSERT_EQ(refusals::refused(), 1U);
  EXPECT_THAT(ending, IsFailure(Code::notConnectedToInternet, false));
  EXPECT_EQ(ending.description, "No HTTPS: the load threw");

  EXPECT_THAT(send(post()), IsAnswer(200));
}

TEST_F(Https, ATransportThreadThatRunsOutOfMemoryAnswersAndTheNextRequestStartsAnother) {
  // Its driver, and what the thread asks for next: the exception, which then comes from a reserve, and
  // whatever answers the request.
  refusals::refuse({.thread = "quorrin-https", .count = 3});
  const Ending ending = send(post());
  refusals::stop();
  ASSERT_GE(refusals::refused(), 1U);
  EXPECT_THAT(ending, IsFailure(Code::unknown, false));

  EXPECT_THAT(send(post()), IsAnswer(200));
}

[[noreturn]] void exitDuringTransfers() {
  static auto& service = *new standin::Service;
  static auto& server = *new standin::Server(service);
  // Registered first, so it runs last: the transfers are still stalled when the backend's handler runs.
  std::atexit([] { delete &server; });
  setHostOptions({.proxy = server.proxyUrl(), .trustedCertificate = server.certificatePath()});
  server.setFault(kHost, Fault::stallAnswer);
  server.setFault(kOtherHost, Fault::stallHandshake);

  start(systemHttp(), post(kHost));
  start(systemHttp(), post(kOtherHost));
  waitUntil([] { return !service.arrivals().empty() && server.tunnels(kOtherHost) > 0; });
  std::exit(0);
}

TEST(HttpsDeathTest, TheProcessCanExitWithTransfersInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitDuringTransfers(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorrin
