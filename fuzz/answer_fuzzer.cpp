// An answer of the service, once it is out of its envelope. The input is its body and, after a form feed,
// its Retry-After header.

#include "fuzz/fuzzer.h"
#include "fuzz/messages.h"
#include "sdk/api/answer.h"
#include "sdk/api/wire.h"
#include "sdk/public/native_strings.h"
#include "sdk/support/word_set.h"
#include "testing/fakes/fake_host.h"

namespace quorrin {
namespace {

constexpr WordSet kSecretKeys{"ephemeral_key", "ek", "token", "pass_token"};

/// Reads `line` for as long as it is JSON, which is how someone who found the log would.
void checkShowsNoSecret(std::string_view line) {
  // Carries over from a key to the event right after it. In {"token":"abc"} the key sets it, and
  // the value then fails because it is not "***". An object or array there fails too, as its start
  // is not a value event.
  bool atSecret = false;
  const auto visit = [&atSecret](int, Json::parse_event_t event, Json& value) {
    if (atSecret) REQUIRE(event == Json::parse_event_t::value && value == "***");
    atSecret = event == Json::parse_event_t::key && kSecretKeys.contains(value.get<std::string>());
    return true;
  };
  // Broken JSON ends the walk quietly, but whatever was read before the break has been checked.
  std::ignore = Json::parse(line, visit, /*allow_exceptions=*/false);
}

void checkLog(std::string_view body) {
  FakeHost host;
  logBody(DebugLog(host, true, ""), "", body);
  for (const std::string& printed : host.printed) {
    // The label passed above is empty, so the two characters of ": " are cut from the front to
    // leave the body as logged.
    const std::string line = printed.substr(std::string_view(": ").size());
    checkShowsNoSecret(line);
    // Masking must not damage the syntax: a body that parses has to give a line that parses.
    if (parseJson(body)) REQUIRE(parseJson(line));
  }
}

void checkRecords(const Json& answer) {
  const auto ticket = TicketResponse::fromAnswer(answer);
  const JsonView data = JsonView(answer)["data"];
  if (ticket.initInline)
    REQUIRE(ticket.needInteraction && parseJson(*ticket.initInline) == *data["init_inline"]);
  if (ticket.nchal) REQUIRE(parseJson(ticket.nchal->json) == *data["nchal"]);
  // Storing a bundle as text and reading it back must give an equal one.
  if (ticket.bundle) REQUIRE(QuorrinSignedBundle::fromStoredText(ticket.bundle->jsonText()) == ticket.bundle);

  const auto verdict = NativeVerifyResponse::fromAnswer(answer);
  // An absent size passes as 1, so only a size that is present and not positive fails.
  REQUIRE(verdict.webviewWidth.value_or(1) > 0 && verdict.webviewHeight.value_or(1) > 0);
}

// Allows four ways out: records that hold together, or one of three exceptions. A 429 must take
// one of the exceptions, because getting past the decoding requires status 200.
void checkDecoding(const HttpResponse& response) {
  try {
    checkStatus(response);
    checkRecords(decodeAnswer(response.body));
    REQUIRE(response.status == 200);
  } catch (const FailedAnswer& failure) {
    REQUIRE(failure.extras().belongsTo(failure));
    REQUIRE(failure.extras().retryAfter.value_or(0) >= 0);
    REQUIRE(!failure.code().empty());
    REQUIRE(isFitToShow(QuorrinNativeStrings::userMessage(failure)));
  } catch (const QuorrinApiError& error) {
    REQUIRE(error.kind() == QuorrinApiError::Kind::invalidResponse);
  } catch (const JsonError&) {
    // This exception is acceptable only when the body itself is not JSON. Valid JSON of the wrong
    // shape has to surface in another way.
    REQUIRE(!parseJson(response.body));
  }
}

}  // namespace

void fuzz(std::string_view input) {
  // Keeping empty pieces means that there is a first piece even for empty input. "a\fb" gives the
  // body "a" and the header "b", and any later piece is ignored.
  const auto texts = split(input, '\f', EmptyPieces::keep);
  const Bytes& body = texts.front();
  HttpHeaders headers;
  // With no form feed the header is missing altogether, while a trailing one gives a header with
  // an empty value.
  if (texts.size() > 1) headers = {{"Retry-After", texts[1]}};

  checkLog(body);
  for (const int status : {200, 429}) checkDecoding({status, headers, body});
}

}  // namespace quorrin
