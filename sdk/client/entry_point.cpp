#include <quorrin/client.h>

#include <utility>

#include "sdk/client/client.h"

namespace quorrin {
namespace {

Client& sharedClient() {
  static auto& client = *new Client(ClientServices::shared());
  return client;
}

/// Only a process that has run out of memory, threads or files makes a call throw, and then the call is
/// dropped rather than the app.
template <class Call>
void withClient(Call call) noexcept {
  try {
    call(sharedClient());
  } catch (...) {
  }
}

/// Except for a call whose loss would leave the app waiting for good for an answer: then the app ends, as
/// where an allocation of its own fails.
template <class Call>
void withClientOrEnd(Call call) noexcept {
  call(sharedClient());
}

}  // namespace

QuorrinClient& QuorrinClient::shared() noexcept {
  static QuorrinClient instance;
  withClient([](Client&) {});
  return instance;
}

QuorrinClient& QuorrinClient::initialize(QuorrinConfig config) noexcept {
  withClient([&](Client& client) { client.initialize(std::move(config)); });
  return *this;
}

QuorrinClient& QuorrinClient::setDelegate(std::weak_ptr<QuorrinDelegate> delegate) noexcept {
  withClientOrEnd([&](Client& client) { client.setDelegate(std::move(delegate)); });
  return *this;
}

void QuorrinClient::setServerToken(std::optional<std::string> token) noexcept {
  withClient([&](Client& client) { client.setServerToken(std::move(token)); });
}

std::optional<QuorrinError> QuorrinClient::getLastError() const noexcept {
  std::optional<QuorrinError> error;
  withClient([&](Client& client) { error = client.getLastError(); });
  return error;
}

void QuorrinClient::verify(QuorrinPresenter presenter) noexcept {
  withClientOrEnd([&](Client& client) { client.verify(std::move(presenter)); });
}

void QuorrinClient::show(QuorrinPresenter presenter) noexcept { verify(std::move(presenter)); }

void QuorrinClient::refresh() noexcept {
  withClient([](Client& client) { client.refresh(); });
}

void QuorrinClient::dismiss() noexcept {
  withClient([](Client& client) { client.dismiss(); });
}

void QuorrinClient::cancel() noexcept {
  withClient([](Client& client) { client.cancel(); });
}

}  // namespace quorrin
