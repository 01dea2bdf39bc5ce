#include "platform/keychain.h"

#include <gio/gio.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "platform/linux/glib_owned.h"
#include "platform/linux/secret_store.h"
#include "platform/linux/session_bus.h"
#include "sdk/device/device_wire.h"
#include "testing/private_keyring.h"
#include "testing/service/crypto.h"
#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using enum KeychainStatus;
using State = PrivateKeyring::State;

constexpr Duration kPatience = 60s;

std::unique_ptr<Keychain> keychainOn(const PrivateKeyring& keyring, Duration limit = kPatience,
                                     std::string_view appId = "com.example.shop") {
  return keychainIn(secretService(keyring.busAddress(), appId, limit));
}

void expectEverythingFails(Keychain& keychain) {
  EXPECT_EQ(keychain.readItem("service", "stored").status, failed);
  EXPECT_EQ(keychain.readItem("service", "never stored").status, failed);
  EXPECT_EQ(keychain.findKey("never stored").status, failed);
  EXPECT_FALSE(keychain.writeItem("service", "stored", "other"));
  EXPECT_EQ(keychain.createKey("new"), nullptr);
}

class KeychainContractTest : public testing::TestWithParam<std::string> {
 protected:
  /// A new object on the same secrets, as after a restart.
  std::unique_ptr<Keychain> reopen() {
    if (GetParam() == "Files") return keychainIn(secretFiles(folder_.path() / "keychain"));
    if (!keyring_) keyring_.emplace();
    return keychainOn(*keyring_);
  }

 private:
  TemporaryFolder folder_;
  std::optional<PrivateKeyring> keyring_;
};

INSTANTIATE_TEST_SUITE_P(, KeychainContractTest, testing::Values("Files", "SecretService"),
                         [](const auto& store) { return store.param; });

TEST_P(KeychainContractTest, AnItemHoldsTheLastBytesWritten) {
  const auto keychain = reopen();
  EXPECT_EQ(keychain->readItem("service", "account").status, notFound);

  for (const Bytes& value : {"first"s, ""s, "\0\xFF\n binary"s}) {
    ASSERT_TRUE(keychain->writeItem("service", "account", value));
    const auto stored = reopen()->readItem("service", "account");
    EXPECT_EQ(stored.status, found);
    EXPECT_EQ(stored.value, value);
  }
}

TEST_P(KeychainContractTest, NoTwoNamesShareASecret) {
  const std::pair<std::string, std::string> names[] = {
      {"a/b", "c"}, {"a", "b/c"}, {"a", "b%2Fc"}, {"", ""}, {"..", "../x"}, {"a", "\xFF\0z"s}, {"a", "\xFF"}};
  const auto keychain = reopen();
  for (const auto& [service, account] : names)
    ASSERT_TRUE(keychain->writeItem(service, account, service + "|" + account));
  for (const auto& [service, account] : names) {
    EXPECT_EQ(keychain->readItem(service, account).value, service + "|" + account);
    EXPECT_EQ(keychain->findKey(service + "/" + account).status, notFound);
  }
}

TEST_P(KeychainContractTest, AKeySignsUntilItIsDeleted) {
  const auto keychain = reopen();
  EXPECT_EQ(keychain->findKey("tag").status, notFound);
  const auto made = keychain->createKey("tag");
  ASSERT_TRUE(made && keychain->createKey("other"));

  const auto loaded = reopen()->findKey("tag");
  ASSERT_EQ(loaded.status, found);
  EXPECT_EQ(loaded.value->publicPoint(), made->publicPoint());
  const auto publicKey = standin::parseP256(QuorrinDeviceWire::spkiFromRawPoint(made->publicPoint()).value());
  EXPECT_TRUE(standin::verifyP256(publicKey, "message", loaded.value->sign("message").value()));

  keychain->deleteKey("tag");
  keychain->deleteKey("tag");
  EXPECT_EQ(reopen()->findKey("tag").status, notFound);
  EXPECT_EQ(keychain->findKey("other").status, found);
}

TEST_P(KeychainContractTest, ServesSeveralThreadsAtOnce) {
  const auto keychain = reopen();
  std::vector<std::jthread> threads;
  for (const std::string account : {"a", "b", "c"}) {
    threads.emplace_back([&keychain, account] {
      EXPECT_TRUE(keychain->writeItem("service", account, account));
      EXPECT_EQ(keychain->readItem("service", account).value, account);
    });
  }
}

TEST(SecretFilesTest, WhatCannotBeReadIsNotReportedMissing) {
  const TemporaryFolder folder;
  const auto keychain = keychainIn(secretFiles(folder.path() / "keychain"));
  ASSERT_TRUE(keychain->createKey("tag"));
  std::ofstream(fs::directory_iterator(folder.path() / "keychain")->path()) << "not a key";
  EXPECT_EQ(keychain->findKey("tag").status, failed);

  fs::remove_all(folder.path() / "keychain");
  std::ofstream(folder.path() / "keychain") << "not a folder";
  expectEverythingFails(*keychain);
}

TEST(SecretServiceTest, AppsDoNotSeeEachOthersSecrets) {
  const PrivateKeyring keyring;
  ASSERT_TRUE(keychainOn(keyring, kPatience, "one")->writeItem("service", "account", "secret"));
  EXPECT_EQ(keychainOn(keyring, kPatience, "two")->readItem("service", "account").status, notFound);
}

TEST(SecretServiceTest, FailsWhileTheKeyringIsLockedOrAbsentAndThenRecovers) {
  PrivateKeyring keyring;
  const auto keychain = keychainOn(keyring);
  ASSERT_TRUE(keychain->writeItem("service", "stored", "secret"));

  for (const State state : {State::locked, State::absent}) {
    keyring.restart(state);
    expectEverythingFails(*keychain);
    keyring.restart(State::unlocked);
    EXPECT_EQ(keychain->readItem("service", "stored").value, "secret");
  }
}

TEST(SecretServiceTest, GivesUpOnAKeyringOrABusThatNeverAnswers) {
  const PrivateKeyring keyring;
  const auto keychain = keychainOn(keyring, 100ms);
  keychain->readItem("service", "stored");

  // Without the limit, these would take GLib's 25 s each and then for ever.
  keyring.freezeKeyring();
  expectEverythingFails(*keychain);
  keyring.freezeBus();
  expectEverythingFails(*keychain);
}

TEST(SecretServiceTest, GivesUpOnABusThatFallsSilentOnceItHasLetUsIn) {
  const TemporaryFolder folder;
  const std::string path = folder.path() / "bus";
  const OwnedObject<GSocketAddress> address(g_unix_socket_address_new(path.c_str()));
  const OwnedObject<GSocket> bus(
      g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr));
  ASSERT_TRUE(g_socket_bind(bus.get(), address.get(), false, nullptr) && g_socket_listen(bus.get(), nullptr));

  const auto keychain = keychainIn(secretService("unix:path=" + path, "app", 500ms));
  auto status = std::async(std::launch::async, [&] { return keychain->readItem("service", "any").status; });

  // The bus's whole side of the authentication. Only a very busy machine has hung up before it.
  const std::string welcome = "REJECTED EXTERNAL\r\nOK " + std::string(32, 'a') + "\r\nAGREE_UNIX_FD\r\n";
  g_socket_set_timeout(bus.get(), 5);
  const OwnedObject<GSocket> client(g_socket_accept(bus.get(), nullptr, nullptr));
  if (client) g_socket_send(client.get(), welcome.data(), welcome.size(), nullptr, nullptr);

  EXPECT_EQ(status.wait_for(20s), std::future_status::ready) << "GLib itself waits for 25 s";
  EXPECT_EQ(status.get(), failed);
}

TEST(SecretServiceTest, LosingTheBusNeitherEndsTheAppNorReachesItsMainLoop) {
  PrivateKeyring keyring;
  while (g_main_context_iteration(nullptr, false)) continue;
  const auto keychain = keychainOn(keyring);
  ASSERT_TRUE(keychain->writeItem("service", "stored", "secret"));

  keyring.killBus();
  expectEverythingFails(*keychain);
  EXPECT_FALSE(g_main_context_pending(nullptr));
}

TEST(SecretServiceTest, NeverAsksForABusToBeLaunched) {
  setenv("XDG_RUNTIME_DIR", "/run/a user", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/bus", 1);
  EXPECT_EQ(sessionBusAddress(), "unix:path=/bus");
  setenv("DBUS_SESSION_BUS_ADDRESS", "autolaunch:", 1);
  EXPECT_EQ(sessionBusAddress(), "");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(sessionBusAddress(), "unix:path=/run/a%20user/bus");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(sessionBusAddress(), "");
}

}  // namespace
}  // namespace quorrin
