#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/keychain.h"
#include "testing/fakes/fake_runtime.h"

namespace quorrin {

/// A keychain in memory, with real keys. Hand the same one to a second object to play a restart.
class FakeKeychain final : public Keychain {
 public:
  /// By service and account.
  std::map<std::pair<std::string, std::string>, Bytes> items;
  std::map<std::string, std::shared_ptr<const SigningKey>> keys;
  /// How many calls there have been, failed ones included.
  int operations = 0;

  /// Fails the `n`-th call from now, counting from 1, and no other.
  void failOnly(int n) { failing_ = {operations + n, operations + n}; }
  /// Fails every call from the `n`-th on: the keychain has locked, or the process has died.
  void failFrom(int n);
  void recover() { failing_ = {}; }
  /// Makes every call block its queue for `delay`.
  void slowDown(FakeRuntime& runtime, Duration delay);

  KeychainRead<Bytes> readItem(std::string_view service, std::string_view account) override;
  bool writeItem(std::string_view service, std::string_view account, ByteView value) override;
  KeychainRead<std::shared_ptr<const SigningKey>> findKey(std::string_view tag) override;
  std::shared_ptr<const SigningKey> createKey(std::string_view tag) override;
  void deleteKey(std::string_view tag) override;

 private:
  /// Counts one call. Holds the lock unless that call is to fail.
  std::unique_lock<std::mutex> begin();

  std::mutex mutex_;
  std::pair<int, int> failing_;
  std::function<void()> block_;
};

}  // namespace quorrin
