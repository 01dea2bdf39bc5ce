#include "platform/linux/curl_driver.h"

#include <climits>
#include <stdexcept>
#include <utility>

namespace quorrin {
namespace {

/// By default the number follows that of the running transfers, which is mostly one.
constexpr long kKeptConnections = 16;

/// A multi handle that has failed cannot be used again.
void require(CURLMcode result) {
  if (result != CURLM_OK) throw std::runtime_error(curl_multi_strerror(result));
}

}  // namespace

CurlDriver::Running::Running(std::unique_ptr<CurlTransfer> started, std::stop_token stopping,
                             Promise<TransferOutcome> ending)
    : transfer(std::move(started)), stop(std::move(stopping)), outcome(std::move(ending)) {}

CurlDriver::Running::~Running() {
  if (!transfer) return;
  try {
    outcome.resolve(transfer->breakdown());
  } catch (...) {
    // Nothing may leave a destructor, and every waiter has been called.
  }
}

CurlDriver::CurlDriver(const std::string& trustedCertificate) {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised == CURLE_OK) multi_.reset(curl_multi_init());
  environment_ = {trustedRoots(trustedCertificate)};
  if (!multi_ || !environment_.roots) throw std::runtime_error("libcurl could not be set up");
  curl_multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS, kKeptConnections);
}

CurlDriver::~CurlDriver() {
  while (!running_.empty()) cancel(running_.begin()->first);
}

void CurlDriver::start(PendingRequest& pending) {
  attach({std::make_unique<CurlTransfer>(std::move(pending.request), std::move(pending.proxy), environment_),
          pending.stop, pending.outcome});
}

void CurlDriver::takeTurn() {
  cancelUnwanted();

  int count = 0;
  require(curl_multi_perform(multi_.get(), &count));
  while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &count)) {
    if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
  }

  // libcurl cuts the wait short for its own time limits.
  require(curl_multi_poll(multi_.get(), nullptr, 0, INT_MAX, nullptr));
}

void CurlDriver::wake() { curl_multi_wakeup(multi_.get()); }

void CurlDriver::attach(Running running) {
  CURL* const handle = running.transfer->handle();
  if (handle && curl_multi_add_handle(multi_.get(), handle) == CURLM_OK) {
    running_.emplace(handle, std::move(running));
  } else {
    running.outcome.resolve(TransferFailure());
  }
}

CurlDriver::Running CurlDriver::detach(CURL* handle) {
  curl_multi_remove_handle(multi_.get(), handle);
  return std::move(running_.extract(handle).mapped());
}

void CurlDriver::cancel(CURL* handle) {
  const Running ended = detach(handle);
  ended.outcome.resolve(ended.transfer->cancellation());
}

void CurlDriver::cancelUnwanted() {
  for (auto next = running_.begin(); next != running_.end();) {
    const auto& [handle, running] = *next++;
    if (running.stop.stop_requested()) cancel(handle);
  }
}

/// Memory that runs out while one answer is taken fails that request alone.
void CurlDriver::finish(CURL* handle, CURLcode result) noexcept {
  Running ended = detach(handle);
  try {
    if (ended.transfer->prepareRestart()) return attach(std::move(ended));
    ended.outcome.resolve(ended.transfer->takeOutcome(result));
  } catch (const std::exception&) {
    // Settled as `ended` goes.
  }
}

}  // namespace quorrin
