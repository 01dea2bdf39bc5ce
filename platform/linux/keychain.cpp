/*
 * Keeps items and signing keys as named secrets in a single store. The host's options pick that
 * store on first use: files when a state directory is set, the secret service on the session bus
 * otherwise. The keychain itself only builds names and converts keys to and from bytes, so both
 * stores serve it alike.
 */
#include "platform/keychain.h"

#include <utility>

#include "platform/linux/folder_store.h"
#include "platform/linux/options.h"
#include "platform/linux/p256_key.h"
#include "platform/linux/secret_store.h"
#include "platform/linux/session_bus.h"

namespace quorrin {
namespace {

/// Enough for the desktop to start its keyring on demand.
constexpr Duration kSecretServiceLimit = 2s;

class SecretFiles final : public SecretStore {
 public:
  explicit SecretFiles(std::filesystem::path folder) : files_(std::move(folder)) {}

  KeychainRead<Bytes> read(const std::string& name) override { return files_.find(name); }
  bool write(const std::string& name, ByteView secret) override { return files_.write(name, secret); }
  void remove(const std::string& name) override { files_.remove(name); }

 private:
  FolderStore files_;
};

class StoredKeychain final : public Keychain {
 public:
  explicit StoredKeychain(std::unique_ptr<SecretStore> store) : store_(std::move(store)) {}

  KeychainRead<Bytes> readItem(std::string_view service, std::string_view account) override {
    return store_->read(itemName(service, account));
  }

  bool writeItem(std::string_view service, std::string_view account, ByteView value) override {
    return store_->write(itemName(service, account), value);
  }

  KeychainRead<std::shared_ptr<const SigningKey>> findKey(std::string_view tag) override {
    const auto stored = store_->read(keyName(tag));
    // Passes on any other status as it is, so that a caller can tell a key that is absent from one
    // that could not be read.
    if (stored.status != KeychainStatus::found) return {stored.status};
    auto key = loadP256Key(stored.value);
    // Bytes that were found but do not load as a key count as a failure. Braces evaluate left to
    // right, so `key` is tested before it is moved from.
    return {key ? KeychainStatus::found : KeychainStatus::failed, std::move(key)};
  }

  std::shared_ptr<const SigningKey> createKey(std::string_view tag) override {
    const auto der = generateP256Key();
    // The key is handed out only once its write has succeeded; otherwise the result is null.
    return der && store_->write(keyName(tag), *der) ? loadP256Key(*der) : nullptr;
  }

  void deleteKey(std::string_view tag) override { store_->remove(keyName(tag)); }

 private:
  static std::string itemName(std::string_view service, std::string_view account) {
    return "item/" + escapedName(service) + "/" + escapedName(account);
  }

  // The prefix differs from that of items, so a key and an item never share a name in the store.
  static std::string keyName(std::string_view tag) { return "key/" + escapedName(tag); }

  const std::unique_ptr<SecretStore> store_;
};

/// A missing keyring is no reason to use files: the device would have two identities by turns.
std::unique_ptr<SecretStore> storeFor(const QuorrinHostOptions& options) {
  if (options.stateDirectory.empty()) {
    return secretService(sessionBusAddress(), options.appId, kSecretServiceLimit);
  }
  // A state directory of "/var/lib/app" puts the files in "/var/lib/app/keychain".
  return secretFiles(std::filesystem::path(options.stateDirectory) / "keychain");
}

}  // namespace

std::unique_ptr<SecretStore> secretFiles(std::filesystem::path folder) {
  return std::make_unique<SecretFiles>(std::move(folder));
}

std::unique_ptr<Keychain> keychainIn(std::unique_ptr<SecretStore> store) {
  return std::make_unique<StoredKeychain>(std::move(store));
}

Keychain& systemKeychain() {
  // Released and never destroyed, so the reference stays good while the process exits. The options
  // are read on the first call only.
  static auto& keychain = *keychainIn(storeFor(hostOptions())).release();
  return keychain;
}

}  // namespace quorrin
