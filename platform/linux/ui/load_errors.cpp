#include "platform/linux/ui/load_errors.h"

#include <webkit2/webkit2.h>

namespace quorrin {
namespace {

using Code = TransportError::Code;

constexpr int kAnyCode = -1;

struct Cause {
  GQuark (*domain)();
  int code;
  Code meaning;
};

/// The first row that fits holds.
constexpr Cause kCauses[] = {
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_CANCELLED, Code::cancelled},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, Code::unsupportedUrl},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, Code::unsupportedUrl},
    {g_resolver_error_quark, G_RESOLVER_ERROR_NOT_FOUND, Code::cannotFindHost},
    {g_resolver_error_quark, kAnyCode, Code::dnsLookupFailed},
    {g_io_error_quark, G_IO_ERROR_TIMED_OUT, Code::timedOut},
    {g_io_error_quark, G_IO_ERROR_NETWORK_UNREACHABLE, Code::notConnectedToInternet},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_CLOSED, Code::connectionLost},
    {g_io_error_quark, G_IO_ERROR_PARTIAL_INPUT, Code::connectionLost},
    {g_io_error_quark, kAnyCode, Code::cannotConnectToHost},
    {g_tls_error_quark, G_TLS_ERROR_EOF, Code::connectionLost},
    {g_tls_error_quark, G_TLS_ERROR_CERTIFICATE_REQUIRED, Code::clientCertificateRequired},
    {g_tls_error_quark, kAnyCode, Code::secureConnectionFailed},
    {soup_session_error_quark, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, Code::tooManyRedirects},
    {soup_session_error_quark, kAnyCode, Code::badServerResponse},
};

Code meaningOf(const GError& error) {
  for (const auto& [domain, code, meaning] : kCauses) {
    if (error.domain == domain() && (code == kAnyCode || code == error.code)) return meaning;
  }
  return Code::unknown;
}

}  // namespace

TransportError loadError(const GError& error) {
  // WebKit does not tell how far a request got.
  return {meaningOf(error), error.message, /*requestSent=*/true};
}

TransportError certificateError(GTlsCertificateFlags faults) {
  Code code = Code::certificateUntrusted;
  if (faults & G_TLS_CERTIFICATE_NOT_ACTIVATED) code = Code::certificateNotYetValid;
  if (faults & G_TLS_CERTIFICATE_EXPIRED) code = Code::certificateHasBadDate;
  return {code, "Unacceptable TLS certificate", /*requestSent=*/false};
}

}  // namespace quorrin
