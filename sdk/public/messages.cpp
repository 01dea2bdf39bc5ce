#include <fmt/format.h>
#include <re2/re2.h>

#include <vector>

#include "platform/transport_error.h"
#include "sdk/public/api_error.h"
#include "sdk/public/build_settings.h"
#include "sdk/public/native_strings.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr const char* kNetworkUnavailable = "Network unavailable";

/// Matches any web address, and any host of the service with its port and path.
std::string redactionPatternText() {
  std::vector<std::string> domains;
  domains.reserve(settings::kServiceDomains.size());
  for (const auto domain : settings::kServiceDomains) domains.push_back(RE2::QuoteMeta(std::string(domain)));

  constexpr std::string_view kAddressCharacter = R"([^\s\v\x{85}\p{Z}'"<>)])";
  return fmt::format(R"((?i)https?://{0}+|(?:[a-z0-9-]+\.)*(?:{1})\b(?::\d+)?(?:/{0}*)?)", kAddressCharacter,
                     fmt::join(domains, "|"));
}

const RE2& redactionPattern() {
  static const auto& pattern = *new RE2(redactionPatternText(), RE2::Quiet);
  return pattern;
}

}  // namespace

std::string QuorrinNativeStrings::sanitize(std::string_view message) {
  std::string text(message);
  if (RE2::GlobalReplace(&text, redactionPattern(), "") == 0) return text;

  // Tidy what stood around the addresses.
  constexpr std::string_view kLooseEnds = " :,-";
  text = replaceAll(text, "  ", " ");
  const std::size_t begin = text.find_first_not_of(kLooseEnds);
  if (begin == std::string::npos) return kNetworkUnavailable;
  return text.substr(begin, text.find_last_not_of(kLooseEnds) + 1 - begin);
}

bool QuorrinNativeStrings::isSecureConnectionError(const std::exception& error) {
  using Code = TransportError::Code;
  const auto* transport = dynamic_cast<const TransportError*>(&error);
  if (!transport) return false;

  const Code code = transport->code();
  return (code >= Code::clientCertificateRequired && code <= Code::secureConnectionFailed) ||
         code == Code::secureConnectionRequired;
}

std::string QuorrinNativeStrings::userMessage(const std::exception& error) {
  if (const auto* answer = dynamic_cast<const QuorrinApiError*>(&error)) return sanitize(answer->message());
  if (isTimeoutError(error)) return "Request timed out";
  if (isSecureConnectionError(error)) return "Secure connection failed";
  return kNetworkUnavailable;
}

}  // namespace quorrin
