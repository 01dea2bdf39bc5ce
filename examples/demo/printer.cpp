/*
 * Formats each delegate call as an event name, the time since the clock was restarted and a set of
 * fields. The public overloads gather the fields into ordered JSON, and write() prints them as one
 * JSON line or as indented text.
 */
#include "printer.h"

#include <fmt/core.h>

#include <cstdio>

namespace demo {
namespace {

using Json = nlohmann::ordered_json;

// Gives JSON null for an empty optional, which the text form then leaves out.
template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

}  // namespace

void Printer::print(const std::string& event) const { write(event, Json::object()); }

void Printer::print(const std::string& event, const quorrin::QuorrinResult& result) const {
  write(event, {{"passToken", result.passToken()},
                {"challengeId", result.challengeId()},
                {"ttl", result.ttl()},
                {"isOffline", result.isOffline()},
                {"isClientOnly", result.isClientOnly()}});
}

void Printer::print(const std::string& event, const quorrin::QuorrinError& error) const {
  // The detail is itself JSON text, so it is parsed to nest as a value and not as an escaped
  // string. An absent one is read from "null" and becomes null.
  write(event, {{"code", error.code()},
                {"message", error.message()},
                {"detail", Json::parse(error.detail().value_or("null"))},
                {"retryable", error.retryable()},
                {"retryAfter", orNull(error.retryAfter())},
                {"reason", orNull(error.reason())},
                {"errorClass", error.errorClass()},
                {"attempt", error.attempt()},
                {"willRetry", error.willRetry()}});
}

void Printer::write(const std::string& event, const Json& fields) const {
  // Dividing two durations gives a plain count, rounded towards zero: 1999.9 ms prints as 1999.
  const auto ms = (std::chrono::steady_clock::now() - start_) / std::chrono::milliseconds(1);
  if (asJson_) {
    Json line{{"event", event}, {"ms", ms}};
    line.update(fields);
    fmt::print("{}\n", line.dump());
  } else {
    fmt::print("{} after {} ms\n", event, ms);
    for (const auto& [name, value] : fields.items()) {
      if (value.is_null()) continue;
      // Strings are printed bare, since dump() would put them in quotes.
      fmt::print("  {:<13} {}\n", name, value.is_string() ? value.get<std::string>() : value.dump());
    }
  }
  // Standard output is usually block-buffered in a pipe, so without this a reader would see events
  // late.
  std::fflush(stdout);
}

}  // namespace demo
