#include "testing/service/server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <future>

#include "sdk/public/build_settings.h"
#include "testing/service/c_calls.h"

namespace quorrin::standin {
namespace {

constexpr auto kHost = settings::kApiHosts[0];

class StandInServer : public testing::Test {
 protected:
  StandInServer() {
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, server->proxyUrl().c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, server->certificatePath().c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  }

  CURLcode head(std::string_view host, const char* path = "/") {
    curl_easy_setopt(curl.get(), CURLOPT_URL, ("https://" + std::string(host) + path).c_str());
    return curl_easy_perform(curl.get());
  }

  Service service;
  std::optional<Server> server{service};
  std::unique_ptr<CURL, void (*)(CURL*)> curl = own(curl_easy_init(), curl_easy_cleanup);
};

TEST_F(StandInServer, KeepsAConnectionUntilItsHostFails) {
  server->setFault(kHost, Fault::drop, "/elsewhere");
  EXPECT_EQ(head(kHost), CURLE_OK);
  EXPECT_EQ(head(kHost, kHostedPagePath), CURLE_OK);
  EXPECT_EQ(server->handshakes(kHost), 1);

  server->setFault(kHost, Fault::refuse);
  EXPECT_NE(head(kHost), CURLE_OK);
  EXPECT_EQ(head(settings::kStaticHosts[1]), CURLE_OK);
  EXPECT_EQ(head("other.test"), CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_EQ(service.arrivals().size(), 3);
}

struct StalledServer : StandInServer, testing::WithParamInterface<Fault> {};

TEST_P(StalledServer, StopsWithoutWaitingForTheClient) {
  server->setFault(kHost, GetParam());
  auto outcome = std::async(std::launch::async, [&] { return head(kHost); });
  while (GetParam() == Fault::stallAnswer ? service.arrivals().empty() : server->tunnels(kHost) == 0) {
    std::this_thread::yield();
  }
  server.reset();
  EXPECT_NE(outcome.get(), CURLE_OK);
}

INSTANTIATE_TEST_SUITE_P(AtEveryStage, StalledServer,
                         testing::Values(Fault::stallTunnel, Fault::stallHandshake, Fault::stallAnswer));

}  // namespace
}  // namespace quorrin::standin
