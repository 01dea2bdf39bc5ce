#include "platform/storage.h"

#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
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

TEST_F(FolderStoreTest, WhatStandsInAValuesPlaceThatIsNoPlainFileOfAValuesSizeIsUnreadableAndLeftAlone) {
  const fs::path file = folder / "name.value";
  const std::pair<const char*, std::function<void()>> standIns[] = {
      {"FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"FIFO behind a link",
       [&] {
         ASSERT_EQ(mkfifo((root.path() / "fifo").c_str(), 0600), 0);
         fs::create_symlink(root.path() / "fifo", file);
       }},
      {"endless device", [&] { fs::create_symlink("/dev/zero", file); }},
      {"empty device", [&] { fs::create_symlink("/dev/null", file); }},
      {"socket", [&] { ASSERT_EQ(mknod(file.c_str(), S_IFSOCK | 0600, 0), 0); }},
      {"folder", [&] { fs::create_directory(file); }},
      {"gigabytes",
       [&] {
         std::ofstream(file).close();
         fs::resize_file(file, std::uintmax_t{4} << 30);
       }},
      {"a byte too large",
       [&] {
         std::ofstream(file).close();
         fs::resize_file(file, kMaxStoredValueSize + 1);
       }},
  };
  for (const auto& [what, make] : standIns) {
    SCOPED_TRACE(what);
    fs::create_directories(folder);
    make();
    const auto before = fs::symlink_status(file).type();
    EXPECT_EQ(store.find("name").status, KeychainStatus::failed);
    EXPECT_EQ(store.read("name"), std::nullopt);
    EXPECT_EQ(fs::symlink_status(file).type(), before);
    fs::remove_all(folder);
  }
}

TEST_F(FolderStoreTest, AValueOfTheLargestSizeReadsWholeAndALargerOneIsNeverWritten) {
  const Bytes largest(kMaxStoredValueSize, 'x');
  ASSERT_TRUE(store.write("largest", largest));
  EXPECT_EQ(store.read("largest"), largest);
  EXPECT_FALSE(store.write("larger", largest + "x"));
  EXPECT_EQ(store.find("larger").status, KeychainStatus::notFound);
}

TEST_F(FolderStoreTest, ValuesAndTheirFolderMayBeLinksToPlainOnes) {
  const fs::path moved = root.path() / "moved";
  ASSERT_TRUE(FolderStore(moved).write("name", "value"));
  fs::create_directories(folder.parent_path());
  fs::create_directory_symlink(moved, folder);
  EXPECT_EQ(store.read("name"), "value");

  fs::create_symlink(moved / "name.value", moved / "alias.value");
  EXPECT_EQ(store.read("alias"), "value");
  EXPECT_TRUE(store.write("other", "value"));
  EXPECT_EQ(FolderStore(moved).read("other"), "value");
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

  // Copies that look like the store's own, such as a user's backups, are not its to delete.
  for (const auto* copy :
       {"name.value.bak", "name.value.backup", "name.value.partial-1", "other.partial-ABCDEF"})
    std::ofstream(folder / copy) << "copy";
  for (const auto& file : filesUnder(folder))
    fs::last_write_time(folder / file, fs::file_time_type::clock::now() - 1h);
  ASSERT_TRUE(store.write("other", "value"));
  EXPECT_THAT(filesUnder(folder),
              UnorderedElementsAre("name.value", "other.value", "name.value.bak", "name.value.backup",
                                   "name.value.partial-1", "other.partial-ABCDEF"));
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
