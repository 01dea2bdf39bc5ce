#pragma once

#include <quorrin/config.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/task.h"
#include "sdk/api/failover.h"
#include "sdk/api/init_seal.h"
#include "sdk/api/services.h"
#include "sdk/api/wire.h"
#include "sdk/device/integrity_report.h"
#include "sdk/support/debug_log.h"

namespace quorrin {

/// A solved puzzle, and what its ticket asks to go with it.
struct NativeVerifyInput {
  std::string ticket;
  std::string nonce;
  std::string deviceId;
  std::string fingerprint;
  std::optional<std::string> ephemeralKey;
  /// Without it, no integrity report is made.
  std::optional<Json> integ;
  IntegrityReporter reporter = silentReporter;
};

/// The service's HTTP API, for one configuration. Safe to use from any thread.
///
/// Its tasks read the disk and do cryptography, so they belong on the background queue, and whoever awaits
/// one keeps this object alive. The two requests throw `QuorrinApiError`, `TransportError`, `JsonError` or
/// `Cancelled`; the two submissions tell nobody how they went.
class QuorrinApi {
 public:
  QuorrinApi(QuorrinConfig config, ApiServices services);

  /// Opens the connection that the next request will use, unless a preconnect to the same host is under
  /// way already. Returns at once.
  void preconnect();

  /// Tries hosts until `deadline`. Whatever the answer says about the collect plan and the device takes
  /// effect, whether or not the ticket is ever used.
  Task<TicketResponse> createTicket(std::string deviceId, std::string fingerprint,
                                    std::optional<std::string> serverToken, Instant deadline);

  /// Tries hosts for 15 s, but never again once the request may have arrived.
  Task<NativeVerifyResponse> nativeVerify(NativeVerifyInput input);

  /// Sends the report for a ticket that `needsIntegrity`, within 2.5 s.
  Task<> submitIntegrity(TicketResponse ticket, IntegrityReporter reporter = silentReporter);

  /// Answers the ticket's native challenge, if it has one, within 3 s.
  Task<> submitNativeChallenge(
      TicketResponse ticket, std::string deviceId,
      QuorrinNativeChallenge::Responder responder = QuorrinNativeChallenge::nativeResponder);

  /// What the last failed answer to one of the two requests said beyond `error`, if that is its error.
  std::optional<QuorrinErrorExtras> errorExtras(const QuorrinApiError& error) const {
    return runner_.errorExtras(error);
  }

 private:
  /// Where a request that is sealed with a ticket's key goes, and for which ticket.
  struct SealedEndpoint {
    std::string_view path;
    std::string ticketId;
    std::string key;
    bool quiet = false;
  };

  // api.cpp
  HttpRequest makePost(const Attempt& attempt, std::string_view path, Bytes blob) const;
  Task<Json> collectSignals() const;
  std::int64_t timestamp() const;

  // ticket_request.cpp
  Json ticketRequestBody(const std::string& deviceId, const std::string& fingerprint, Json signals,
                         const std::optional<std::string>& serverToken) const;
  Task<Json> postBootstrap(const Json& body, Instant deadline);
  Task<Json> sendBootstrap(const std::string& text, const Attempt& attempt, std::int64_t number) const;
  Bytes openBootstrapAnswer(HttpResponse response, const QuorrinBootstrapKey& key) const;
  void ingestManifest(JsonView data) const;

  // native_verify.cpp
  Task<> attachIntegrity(const NativeVerifyInput& input, Json& body) const;
  Task<Json> nativeVerifyAttempt(const SealedEndpoint& endpoint, Json& body, const Attempt& attempt) const;

  // sealed_request.cpp
  std::optional<HttpRequest> makeSealedRequest(const SealedEndpoint& endpoint, const Json& body,
                                               const Attempt& attempt) const;
  Task<Json> sendSealed(const SealedEndpoint& endpoint, HttpRequest request) const;

  // submissions.cpp
  Task<std::optional<Json>> runLane(const SealedEndpoint& endpoint, const std::function<Json()>& makeBody,
                                    Instant deadline) const;

  const QuorrinConfig config_;
  const ApiServices services_;
  const std::string userAgent_;
  const DebugLog log_;
  FailoverRunner runner_;
};

}  // namespace quorrin
