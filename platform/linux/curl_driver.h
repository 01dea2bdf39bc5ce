#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/linux/curl_transfer.h"
#include "platform/linux/https_module.h"
#include "platform/promise.h"

namespace quorrin {

/// Runs transfers side by side, and keeps their connections for those that follow. All of it but `wake`
/// belongs to one thread.
class CurlDriver {
 public:
  /// Throws when libcurl cannot be set up.
  explicit CurlDriver(const std::string& trustedCertificate);
  /// Cancels the transfers that are left.
  ~CurlDriver();

  /// Takes the request out of `pending`.
  void start(PendingRequest& pending);
  /// Takes every transfer as far as it can go, then sleeps until one has more to do or `wake` is called.
  /// Throws when libcurl itself fails.
  void takeTurn();
  void wake();

 private:
  /// However a transfer leaves the driver, an exception included, its request is answered: as a failure,
  /// where nothing better is known.
  struct Running {
    Running(std::unique_ptr<CurlTransfer> started, std::stop_token stopping, Promise<TransferOutcome> ending);
    Running(Running&&) noexcept = default;
    ~Running();

    std::unique_ptr<CurlTransfer> transfer;
    std::stop_token stop;
    Promise<TransferOutcome> outcome;
  };

  void attach(Running running);
  Running detach(CURL* handle);
  void cancel(CURL* handle);
  void cancelUnwanted();
  void finish(CURL* handle, CURLcode result) noexcept;

  CurlEnvironment environment_;
  Owned<CURLM, curl_multi_cleanup> multi_;
  std::map<CURL*, Running> running_;
};

}  // namespace quorrin
