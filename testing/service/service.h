#pragma once

#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "testing/service/http.h"
#include "testing/service/proofs.h"
#include "testing/service/slider.h"

namespace quorrin::standin {

inline constexpr const char* kTicketPath = "/v1/ticket/create";
inline constexpr const char* kVerifyPath = "/v1/sdk/native-verify";
inline constexpr const char* kIntegrityPath = "/v1/sdk/integ";
inline constexpr const char* kNativeChallengePath = "/v1/sdk/nchal";
inline constexpr const char* kHostedPagePath = "/sdk/native.html";
inline constexpr const char* kSliderPath = "/v1/challenge/slider";
inline constexpr const char* kBypassChallengePath = "/api/challenge";
inline constexpr const char* kBypassVerifyPath = "/api/verify";

/// When the user is shown the slider.
enum class Interaction { never, atOnce, afterVerify };

/// What the service asks of its clients. For anything rarer, see `Service::patchAnswer`.
struct Settings {
  Interaction interaction = Interaction::never;
  int bits = 8;
  bool nativeChallenge = true;
  bool integrity = false;
  bool reattest = false;
  std::optional<std::string> collectManifest;  ///< Its text, which the service signs.
  bool collectReset = false;
  /// Named by tickets that lead to the slider, and served by the static hosts.
  std::optional<Bundle> bundle = slider::bundle();
  /// Without it, the service's memory does not grow.
  bool recording = true;
};

/// A request, and what the service made of it.
struct Arrival {
  Request request;
  Json body;    ///< Out of its envelope; null when there is none, or it could not be read.
  Json answer;  ///< Before it was sealed; null when the response was no document.
  Proof work = Proof::absent;
  Proof registration = Proof::absent;
  Proof rotation = Proof::absent;
  Proof deviceSignature = Proof::absent;
  Proof nativeChallenge = Proof::absent;
};

/// Plays every host of the service, with no transport, thread or clock of its own. Safe to use from any
/// thread.
///
/// It refuses any wrong proof, and a ticket that has already passed. Only the proof of work may not be
/// missing: a client whose key store or responder is slow goes without the others.
///
/// It stands by what it said, scripted or not: a ticket, key or puzzle in a scripted answer works, and a
/// ticket is spent only by an answer that said "pass".
class Service {
 public:
  static constexpr int kAlways = std::numeric_limits<int>::max();

  explicit Service(Settings settings = {});
  void configure(Settings settings);

  Response handle(const Request& request);

  /// Each of these three scripts the next `times` answers for a path, after those already scripted for it.
  /// The requests are still opened, checked and recorded.
  /// Answers with `document`, sealed if the real answer would be.
  void answerWith(const std::string& path, Json document, int times = 1);
  /// Changes the real answer by a JSON merge patch, in which null removes a member.
  void patchAnswer(const std::string& path, Json patch, int times = 1);
  /// Sends `response` as it is.
  void respondWith(const std::string& path, Response response, int times = 1);
  void clearScripts();

  /// Oldest first: all of them, or those for one path.
  std::vector<Arrival> arrivals(const std::string& path = {}) const;

 private:
  struct Ticket {
    Bytes key;
    Json puzzle;
    Json nativeChallenge;
    std::string deviceId;
    std::string deviceNonce;
    Key deviceKey;
    bool interactive = false;
    bool distrusted = false;
    bool spent = false;
  };

  /// One request on its way through the service.
  struct Call : Arrival {
    Bytes key;                 ///< Of the request's envelope, and so of the answer's.
    Ticket* ticket = nullptr;  ///< The one that the request names.
    Key deviceKey;             ///< The one that the request registers.
  };

  struct Patch {
    Json changes;
  };
  struct Document {
    Json content;
  };
  using Script = std::variant<Document, Patch, Response>;

  // service.cpp: from a request to its response.
  Response respond(Call& call);
  Json answerFor(Call& call);
  Response serveFile(const Request& request) const;
  void addScript(const std::string& path, Script script, int times);
  std::optional<Script> takeScript(const std::string& path);

  // endpoints.cpp: the answers, and what they commit the service to.
  std::optional<Json> openForTicket(Call& call);
  Json createTicket(Call& call);
  Json verify(Call& call);
  Json takeIntegrityReport(Call& call);
  Json takeNativeChallenge(Call& call);
  Json judgeSlider(Call& call);
  Json createBypassChallenge(Call& call);
  Json verifyBypass(Call& call);
  Json makePuzzle() const;
  void standBy(const Call& call);

  mutable std::mutex mutex_;
  Settings settings_;
  std::map<std::string, std::deque<std::pair<Script, int>>> scripts_;
  std::vector<Arrival> arrivals_;
  Recent<Ticket> tickets_;
  DeviceRegistry devices_;
};

}  // namespace quorrin::standin
