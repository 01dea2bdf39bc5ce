/*
 * Checks which of a page's data outlives the launch that stored it, and where it is kept. visit()
 * runs a separate program that shows one page through the local server and prints what the page
 * posts. The page tells what it finds before it stores a new word, so each visit reports on an
 * earlier one. The tests vary the state folder and the app's id between visits and compare those
 * reports, the cookies that the server received and the folders left on disk.
 */
#include <glib.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/owned.h"
#include "sdk/public/build_settings.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"
#include "testing/virtual_display.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

constexpr const char* kVisitPath = "/visit.html";

/// Tells what an earlier visit left, then leaves the word after "?" in a cookie and in local storage.
constexpr const char* kVisitPage = R"(<!doctype html><script>
  const post = (message) => webkit.messageHandlers.test.postMessage(message);
  const word = location.search.slice(1);
  post(`found cookie [${document.cookie}] storage [${localStorage.getItem("visit")}]`);
  document.cookie = `visit=${word}; max-age=86400; secure; samesite=strict`;
  localStorage.setItem("visit", word);
  post("stored");
</script>)";

/// Each visit is a launch of an app, in a process of its own, over the stand-in's TLS. Its XDG data folder
/// is in `home`.
class PageStorageTest : public testing::Test {
 protected:
  PageStorageTest() {
    // The visiting program opens a dialog, so a display has to be there before the first visit.
    VirtualDisplay::shared();
    service.respondWith(kVisitPath, {200, {{"Content-Type", "text/html; charset=utf-8"}}, kVisitPage},
                        standin::Service::kAlways);
  }

  /// What the page posted, before "stored". An empty `stateDirectory` stands for the default.
  std::string visit(const fs::path& stateDirectory, const std::string& word, const char* appId = "shop") {
    const std::string url = "https://" + std::string(settings::kApiHosts[0]) + kVisitPath + "?" + word;
    // The order is the one in which the program reads its arguments.
    const char* command[] = {QUORRIN_PAGE_VISIT,
                             appId,
                             stateDirectory.c_str(),
                             server.proxyUrl().c_str(),
                             server.certificatePath().c_str(),
                             url.c_str(),
                             nullptr};
    // Only the child gets this data folder. The test's own environment is left as it is, since the
    // change is made to a copy.
    const Owned<char*, g_strfreev> environment(
        g_environ_setenv(g_get_environ(), "XDG_DATA_HOME", (home.path() / "data").c_str(), TRUE));
    char* printed = nullptr;
    int status = 0;
    EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(command), environment.get(), G_SPAWN_DEFAULT,
                             nullptr, nullptr, &printed, nullptr, &status, nullptr));
    // Nothing is printed if the program could not be started. Both lines are then empty, and the
    // check for "stored" fails.
    std::istringstream lines(printed ? printed : "");
    g_free(printed);
    std::string found, last;
    std::getline(lines, found);
    std::getline(lines, last);
    // If the page fails to load, the first line holds the failure, which is why it is added to the
    // message.
    EXPECT_EQ(last, "stored") << found;
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
    return found;
  }

  standin::Service service;
  // Declared after the service that it uses, so that it is destroyed before it.
  standin::Server server{service};
  TemporaryFolder home;
};

TEST_F(PageStorageTest, ALaunchFindsWhatTheLastOneOnTheSameStateFolderStoredAndNoOtherDoes) {
  const auto shop = home.path() / "shop";
  EXPECT_EQ(visit(shop, "first"), "found cookie [] storage [null]");
  EXPECT_EQ(visit(shop, "second"), "found cookie [visit=first] storage [first]");
  // The page's own report is checked against what was sent: the second request carried the first
  // visit's cookie.
  EXPECT_EQ(service.arrivals(kVisitPath).back().request.header("Cookie"), "visit=first");

  EXPECT_EQ(visit(home.path() / "other", "third"), "found cookie [] storage [null]");
  EXPECT_EQ(service.arrivals(kVisitPath).back().request.header("Cookie"), "");
  // Finds "second" rather than "third", so the visit to the other folder changed nothing here.
  EXPECT_EQ(visit(shop, "fourth"), "found cookie [visit=second] storage [second]");
}

TEST_F(PageStorageTest, WithoutAStateDirectoryEachAppKeepsItsPagesDataInItsOwnDataFolder) {
  EXPECT_EQ(visit("", "first"), "found cookie [] storage [null]");
  // The state directory is empty for both apps, so only the id keeps them apart.
  EXPECT_EQ(visit("", "second", "other"), "found cookie [] storage [null]");
  EXPECT_EQ(visit("", "third"), "found cookie [visit=first] storage [first]");
  EXPECT_TRUE(fs::exists(home.path() / "data" / "quorrin" / "other" / "web" / "data" / "cookies.sqlite"));
}

TEST_F(PageStorageTest, ThePagesDataIsKeptInOwnerOnlyFoldersOfItsOwnWhateverTheUmask) {
  const auto state = home.path() / "state";
  // The child inherits the umask. With none in force, a folder is closed to others only if it was
  // made so on purpose.
  const mode_t mask = umask(0);
  visit(state, "first");
  // The umask belongs to the whole process, so it is put back for the tests that follow.
  umask(mask);

  // WebKit's own files and folders in them follow the app's umask.
  for (const auto& folder : {state, state / "web", state / "web" / "data", state / "web" / "cache"}) {
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
  }
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(state)) names.push_back(entry.path().filename());
  EXPECT_THAT(names, ElementsAre("web"));
}

TEST_F(PageStorageTest, APageThatCanKeepNothingStillWorks) {
  const auto shop = home.path() / "shop";
  fs::create_directory(shop);
  // A plain file where the folder of web data should go keeps that folder from being made. The
  // second visit therefore finds nothing either, but both must still get as far as "stored".
  std::ofstream(shop / "web") << "a file is in the way";
  for (const char* word : {"first", "second"}) {
    EXPECT_EQ(visit(shop, word), "found cookie [] storage [null]");
  }
}

}  // namespace
}  // namespace quorrin
