#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/keychain.h"
#include "platform/time.h"

namespace quorrin {

/// Where a keychain keeps its bytes, under names in plain ASCII. Safe to use from any thread.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  virtual KeychainRead<Bytes> read(const std::string& name) = 0;
  virtual bool write(const std::string& name, ByteView secret) = 0;
  virtual void remove(const std::string& name) = 0;
};

/// Owner-only files in `folder`.
std::unique_ptr<SecretStore> secretFiles(std::filesystem::path folder);

/// The app's items in the default keyring of the Secret Service on that bus. It never prompts and never
/// unlocks, and a call that takes longer than `limit` fails.
std::unique_ptr<SecretStore> secretService(std::string busAddress, std::string_view appId, Duration limit);

/// The keychain whose items and keys live in `store`.
std::unique_ptr<Keychain> keychainIn(std::unique_ptr<SecretStore> store);

}  // namespace quorrin
