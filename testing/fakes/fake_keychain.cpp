/*
 * Serves the keychain from two maps, with calls that a test can make fail or take time. Each
 * operation starts with `begin`, whose lock doubles as the verdict: held means go on, not held
 * means fail without touching the maps.
 */
#include "testing/fakes/fake_keychain.h"

#include <climits>

#include "platform/linux/p256_key.h"

namespace quorrin {
namespace {

template <class Map>
KeychainRead<typename Map::mapped_type> lookUp(const Map& map, const typename Map::key_type& key) {
  const auto found = map.find(key);
  if (found == map.end()) return {KeychainStatus::notFound};
  return {KeychainStatus::found, found->second};
}

}  // namespace

// After 5 calls, `failFrom(1)` makes the 6th and all later ones fail.
void FakeKeychain::failFrom(int n) { failing_ = {operations + n, INT_MAX}; }

void FakeKeychain::slowDown(FakeRuntime& runtime, Duration delay) {
  block_ = [&runtime, delay] { runtime.advance(delay); };
}

KeychainRead<Bytes> FakeKeychain::readItem(std::string_view service, std::string_view account) {
  const auto working = begin();
  if (!working) return {};
  return lookUp(items, {std::string(service), std::string(account)});
}

bool FakeKeychain::writeItem(std::string_view service, std::string_view account, ByteView value) {
  const auto working = begin();
  if (working) items[{std::string(service), std::string(account)}] = value;
  return working.owns_lock();
}

KeychainRead<std::shared_ptr<const SigningKey>> FakeKeychain::findKey(std::string_view tag) {
  const auto working = begin();
  if (!working) return {};
  return lookUp(keys, std::string(tag));
}

std::shared_ptr<const SigningKey> FakeKeychain::createKey(std::string_view tag) {
  const auto working = begin();
  if (!working) return nullptr;
  // A key that already has this tag is replaced, though holders of the old pointer keep the old
  // key.
  return keys[std::string(tag)] = loadP256Key(generateP256Key().value());
}

void FakeKeychain::deleteKey(std::string_view tag) {
  if (const auto working = begin()) keys.erase(std::string(tag));
}

std::unique_lock<std::mutex> FakeKeychain::begin() {
  // Comes before the lock: advancing the clock can run other work on this same thread, and if that
  // work used the keychain it would lock the mutex a second time.
  if (block_) block_();
  std::unique_lock lock(mutex_);
  ++operations;
  // The count is at least 1 here, so the empty range {0, 0} matches no call.
  if (operations >= failing_.first && operations <= failing_.second) lock.unlock();
  return lock;
}

}  // namespace quorrin
