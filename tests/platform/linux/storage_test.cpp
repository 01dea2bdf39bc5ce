#include "platform/storage.h"

#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/linux/folder_store.h"
#include "platform/time.h"
#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::SizeIs;
using testing::UnorderedElementsAre;

std::vector<std::string> filesUnder(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(root));
  }
  return files;
}

struct FolderStoreTest : testing::Test {
  TemporaryFolder root;
  const fs::path folder = root.path() / "app" / "store";
  FolderStore store{folder};
};

TEST_F(FolderStoreTest, AnyNameHoldsItsOwnValueInsideTheFolder) {
  const std::vector<std::string> names = {"plain", "",      ".",     "..",      "../../out",     "/root",
                                          "a/b",   "a%2Fb", "x\0y"s, "caf\xE9", "a.value.ABCDEF"};
  for (const auto& name : names) ASSERT_TRUE(store.write(name, name));

  const FolderStore reopened(folder);
  for (const auto& name : names) EXPECT_EQ(reopened.read(name), name);
  EXPECT_THAT(reopened.names(), testing::UnorderedElementsAreArray(names));
  EXPECT_THAT(filesUnder(folder), SizeIs(names.size()));

  for (const auto& name : names) store.remove(name);
  EXPECT_THAT(filesUnder(root.path()), ElementsAre());
}

TEST_F(FolderStoreTest, MakesNothingUntilAWriteAndThenOnlyForItsOwner) {
  EXPECT_EQ(store.read("name"), std::nullopt);
  EXPECT_THAT(store.names(), ElementsAre());
  EXPECT_TRUE(fs::is_empty(root.path()));

  const mode_t mask = umask(0);
  EXPECT_TRUE(store.write("name", "value"));
  umask(mask);
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    EXPECT_EQ(entry.status().permissions() & ~fs::perms::owner_all, fs::perms::none) << entry;
  }
}

TEST_F(FolderStoreTest, AnUnreadableValueCountsAsAbsent) {
  fs::create_directories(folder / "name.value");
  EXPECT_EQ(store.read("name"), std::nullopt);
  EXPECT_FALSE(store.write("name", "value"));
  EXPECT_THAT(filesUnder(folder), ElementsAre());
}

TEST_F(FolderStoreTest, RivalWritersNeverShowAMixtureOrLoseAValue) {
  const Bytes values[] = {Bytes(100'000, 'a'), Bytes(50'000, 'b')};
  const auto writeOften = [&](const Bytes& value) {
    FolderStore own(folder);
    EXPECT_TRUE(own.write(value.substr(0, 1), "mine"));
    for (int round = 0; round < 20; ++round) {
      EXPECT_TRUE(own.write("shared", value));
      const auto seen = own.read("shared");
      EXPECT_TRUE(seen == values[0] || seen == values[1]);
    }
  };
  std::thread rival(writeOften, values[0]);
  writeOften(values[1]);
  rival.join();
  EXPECT_THAT(store.names(), UnorderedElementsAre("a", "b", "shared"));
}

using FolderStoreDeathTest = FolderStoreTest;

TEST_F(FolderStoreDeathTest, AKilledWriteLeavesTheOldValueAndItsRemainsAreClearedAway) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ASSERT_TRUE(store.write("name", "old"));
  const auto dieWhileWriting = [&] {
    const rlimit smallFiles{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &smallFiles);
    std::signal(SIGXFSZ, [](int) { raise(SIGKILL); });
    store.write("name", Bytes(100'000, 'x'));
  };
  EXPECT_EXIT(dieWhileWriting(), testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(store.read("name"), "old");
  EXPECT_THAT(store.names(), ElementsAre("name"));
  ASSERT_THAT(filesUnder(folder), SizeIs(2));

  for (const auto& file : filesUnder(folder))
    fs::last_write_time(folder / file, fs::file_time_type::clock::now() - 1h);
  ASSERT_TRUE(store.write("other", "value"));
  EXPECT_THAT(filesUnder(folder), UnorderedElementsAre("name.value", "other.value"));
}

/// Stores one of everything in a process of its own, with no keyring in reach, and lists what that made.
void expectFiles(const char* stateDirectory, const std::string& files) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto storeAndList = [stateDirectory] {
    const TemporaryFolder home;
    fs::current_path(home.path());
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
    setHostOptions({.appId = "../shop", .stateDirectory = stateDirectory});

    systemStorage().defaults().write("a", "");
    systemStorage().supportFolder("..").write("b", "");
    systemKeychain().writeItem("c", "d", "");

    auto made = filesUnder(home.path());
    std::ranges::sort(made);
    for (const auto& file : made) std::fprintf(stderr, "[%s]", file.c_str());
  };
  EXPECT_EXIT((storeAndList(), std::exit(0)), testing::ExitedWithCode(0), testing::Eq(files));
}

TEST(StorageDeathTest, EverythingGoesIntoTheStateDirectoryWhenThereIsOne) {
  expectFiles(
      "state",
      "[state/defaults/standard/a.value][state/keychain/item%2Fc%2Fd.value][state/support/%2E./b.value]");
}

TEST(StorageDeathTest, OtherwiseEachAppHasItsDataFolderAndNoSecretGoesToAFile) {
  expectFiles(
      "",
      "[data/quorrin/%2E.%2Fshop/defaults/standard/a.value][data/quorrin/%2E.%2Fshop/support/%2E./b.value]");
}

}  // namespace
}  // namespace quorrin
