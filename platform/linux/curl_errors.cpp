/*
 * Turns libcurl's results into transport codes, with one table for each side of the moment the
 * request goes out. The same result can differ between them: a receive error is
 * `cannotConnectToHost` before and `connectionLost` after. Before sending, some results are too
 * coarse, so the handle is asked for the system error, the verification result or the URL; it must
 * therefore still hold the state of the failed transfer.
 */
#include "platform/linux/curl_errors.h"

#include <openssl/x509_vfy.h>

#include <cerrno>
#include <string_view>

namespace quorrin {
namespace {

using Code = TransportError::Code;

// `T` must be the very type that libcurl writes for `name`, as a variadic call converts nothing.
// The value stays zero or null if the query fails.
template <class T>
T infoOf(CURL* transfer, CURLINFO name) {
  T value{};
  curl_easy_getinfo(transfer, name, &value);
  return value;
}

Code certificateProblem(long verifyResult) {
  switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return Code::certificateHasBadDate;
    case X509_V_ERR_CERT_NOT_YET_VALID: return Code::certificateNotYetValid;
    // Either way the chain leads to no root in the trusted store.
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: return Code::certificateHasUnknownRoot;
    default: return Code::certificateUntrusted;
  }
}

Code connectionProblem(long systemError) {
  const bool isOffline = systemError == ENETUNREACH || systemError == ENETDOWN;
  return isOffline ? Code::notConnectedToInternet : Code::cannotConnectToHost;
}

Code schemeProblem(const char* url) {
  const bool isPlainHttp = url && std::string_view(url).starts_with("http:");
  return isPlainHttp ? Code::secureConnectionRequired : Code::unsupportedUrl;
}

}  // namespace

Code codeBeforeSending(CURL* transfer, CURLcode result) {
  switch (result) {
    case CURLE_URL_MALFORMAT: return Code::badUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return schemeProblem(infoOf<const char*>(transfer, CURLINFO_EFFECTIVE_URL));
    case CURLE_COULDNT_RESOLVE_HOST: return Code::cannotFindHost;
    case CURLE_COULDNT_RESOLVE_PROXY: return Code::dnsLookupFailed;
    case CURLE_COULDNT_CONNECT: return connectionProblem(infoOf<long>(transfer, CURLINFO_OS_ERRNO));
    // A proxy that refuses the tunnel.
    case CURLE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return Code::cannotConnectToHost;
    case CURLE_SSL_CONNECT_ERROR: return Code::secureConnectionFailed;
    case CURLE_SSL_CLIENTCERT: return Code::clientCertificateRequired;
    case CURLE_PEER_FAILED_VERIFICATION:
      return certificateProblem(infoOf<long>(transfer, CURLINFO_SSL_VERIFYRESULT));
    case CURLE_OPERATION_TIMEDOUT: return Code::timedOut;
    case CURLE_TOO_MANY_REDIRECTS: return Code::tooManyRedirects;
    default: return Code::unknown;
  }
}

Code codeAfterSending(CURLcode result) {
  switch (result) {
    case CURLE_OPERATION_TIMEDOUT: return Code::timedOut;
    case CURLE_TOO_MANY_REDIRECTS: return Code::tooManyRedirects;
    // Only our own limits refuse a write.
    case CURLE_WRITE_ERROR: return Code::answerTooLarge;
    // The first URL's scheme was accepted before anything was sent, so this one comes from a
    // redirect.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return Code::badServerResponse;
    default: return Code::connectionLost;
  }
}

}  // namespace quorrin
