#pragma once

#include <stdexcept>
#include <string>

namespace quorrin {

/// A request or a page load that got no answer.
class TransportError : public std::runtime_error {
 public:
  enum class Code {
    unknown = -1,
    cancelled = -999,
    badUrl = -1000,
    timedOut = -1001,
    unsupportedUrl = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    connectionLost = -1005,
    dnsLookupFailed = -1006,
    tooManyRedirects = -1007,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    roamingOff = -1018,
    callIsActive = -1019,
    dataNotAllowed = -1020,
    secureConnectionRequired = -1022,
    answerTooLarge = -1103,
    secureConnectionFailed = -1200,
    certificateHasBadDate = -1201,
    certificateUntrusted = -1202,
    certificateHasUnknownRoot = -1203,
    certificateNotYetValid = -1204,
    clientCertificateRejected = -1205,
    clientCertificateRequired = -1206,
  };

  TransportError(Code code, const std::string& description, bool requestSent)
      : std::runtime_error(description), code_(code), requestSent_(requestSent) {}

  Code code() const { return code_; }
  /// False only when not one byte of the request can have left.
  bool requestSent() const { return requestSent_; }

 private:
  Code code_;
  bool requestSent_;
};

}  // namespace quorrin
