// The native core's responders, of both versions. The input is a request and, after a form feed, a context.

#include <quorrin/native.h>
#include <re2/re2.h>

#include "fuzz/fuzzer.h"
#include "sdk/support/json.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

/// Ten million rounds take seconds, and reach nothing that a few hundred do not.
std::string withFewRounds(std::string request) {
  static const auto& manyRounds = *new RE2(R"(("k"\s*:\s*0*[1-9]\d\d)\d{1,5}(\D))", RE2::Latin1);
  RE2::GlobalReplace(&request, manyRounds, R"(\1\2)");
  return request;
}

/// The reply of `respond`, which must be JSON that agrees with the status.
template <class Responder>
Json checkedReply(const std::string& request, Responder respond) {
  char* text = nullptr;
  const std::int32_t status = respond(withFewRounds(request).c_str(), &text);
  REQUIRE(text);
  // An item's id is echoed byte for byte.
  const auto reply = jsonDictionary(isValidUtf8(request) ? text : stringFromCChars(std::string_view(text)));
  quorrin_free_string(text);

  REQUIRE(reply);
  REQUIRE(status == (reply->contains("err") ? QUORRIN_STATUS_FAILED : QUORRIN_STATUS_OK));
  return *reply;
}

std::optional<std::string> digestFor(const std::string& request) {
  const Json reply = checkedReply(request, quorrin_nchal_rc);
  return JsonView(reply).text("a");
}

void checkEscapesDoNotMatter(const Json& request) {
  REQUIRE(digestFor(request.dump()) == digestFor(request.dump(1, '\t', /*ensure_ascii=*/true)));
}

}  // namespace

void fuzz(std::string_view input) {
  const auto texts = split(input, '\f', EmptyPieces::keep);
  const std::string& request = texts.front();
  const char* const context = texts.size() > 1 ? texts[1].c_str() : nullptr;

  checkedReply(request, quorrin_nchal_rc);
  checkedReply(request, [context](const char* text, char** reply) {
    return quorrin_nchal_respond(text, context, reply);
  });
  if (const auto json = parseJson(request)) checkEscapesDoNotMatter(*json);
}

}  // namespace quorrin
