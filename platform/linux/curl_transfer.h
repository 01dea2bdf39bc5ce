#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/linux/answer_body.h"
#include "platform/linux/https_module.h"
#include "platform/linux/open_sockets.h"
#include "platform/linux/owned.h"
#include "platform/linux/trusted_roots.h"

namespace quorrin {

/// What all connections have in common.
struct CurlEnvironment {
  OwnedCertificateStore roots;
  OpenSockets sockets;
};

/// One request as a libcurl handle, which sends it at most once. For one thread.
class CurlTransfer {
 public:
  /// `proxy` is a URL for libcurl, or empty for none. `environment` must outlive every connection that the
  /// transfer opens.
  CurlTransfer(HttpRequest request, std::string proxy, CurlEnvironment& environment);
  CurlTransfer(CurlTransfer&&) = delete;

  /// Null when libcurl did not take every option.
  CURL* handle() const { return isReady_ ? handle_.get() : nullptr; }

  /// For a transfer that has ended: whether that was on finding its kept connection closed, with nothing
  /// sent. It is then ready to start again, on a new one.
  bool prepareRestart();

  /// For a transfer that has ended with `result`.
  TransferOutcome takeOutcome(CURLcode result);
  /// For a transfer that is given up.
  TransferFailure cancellation() const { return {TransportError::Code::cancelled, "cancelled", sends_ > 0}; }
  /// For a transfer that could not be taken to its end, for want of memory or of libcurl.
  TransferFailure breakdown() const {
    return {TransportError::Code::unknown, "the transfer broke down", sends_ > 0};
  }

 private:
  template <class Value>
  void set(CURLoption option, Value value);
  void setConnection();
  void setRequest();
  void setCallbacks();
  void addHeaderLine(const std::string& line);

  bool isAwaitingAnswer() const;
  curl_socket_t openSocket(const curl_sockaddr& address);
  bool maySend(int localPort);
  bool takeHeaderLine(std::string_view line);
  bool takeBody(ByteView bytes);
  bool isAnnouncedTooLarge() const;
  const char* describe(TransportError::Code code, CURLcode result) const;

  const HttpRequest request_;
  const std::string proxy_;
  CurlEnvironment& environment_;
  Owned<curl_slist, curl_slist_free_all> headerLines_;
  const Owned<CURL, curl_easy_cleanup> handle_{curl_easy_init()};
  bool isReady_ = true;

  bool openedConnection_ = false;
  bool foundConnectionClosed_ = false;
  /// One for the request, and one for each redirect that has been followed.
  long sends_ = 0;
  std::size_t headerBytes_ = 0;
  HttpResponse response_;
  AnswerBody body_{request_.maxAnswerSize};
};

}  // namespace quorrin
