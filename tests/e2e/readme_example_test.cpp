#include <fmt/core.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "testing/private_keyring.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"
#include "testing/virtual_display.h"
#include "tests/e2e/program.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// The README's example as an ordinary app: it names no state directory and no proxy.
class ReadmeExampleTest : public testing::Test {
 protected:
  std::string run(const std::string& program, const std::string& environment) {
    return outputOf(fmt::format(
        "env -u no_proxy -u NO_PROXY https_proxy={} STAND_IN_CERTIFICATE={} XDG_DATA_HOME={} {} {}",
        server.proxyUrl(), server.certificatePath(), home.path().string(), environment, program));
  }

  standin::Json registrationWith(const PrivateKeyring& keyring) {
    EXPECT_THAT(run(QUORRIN_README_PROGRAM, "DISPLAY= DBUS_SESSION_BUS_ADDRESS=" + keyring.busAddress()),
                StartsWith("pass_"));
    return service.arrivals(standin::kTicketPath).back().body.value("device", standin::Json());
  }

  static std::string outputOf(const std::string& command) {
    Program program(command);
    std::string output;
    while (const auto line = program.readLine()) output += *line + '\n';
    EXPECT_EQ(program.exitStatus(), 0) << command << '\n' << output;
    return output;
  }

  standin::Service service;
  standin::Server server{service};
  TemporaryFolder home;
};

TEST_F(ReadmeExampleTest, PassesWithoutADeviceWhileTheKeyringIsLockedOrAbsent) {
  PrivateKeyring keyring;
  // A keyring's first answers can come too late for the ticket on a busy machine.
  standin::Json registration;
  for (int launch = 0; launch < 10 && registration.is_null(); ++launch)
    registration = registrationWith(keyring);
  EXPECT_TRUE(registration.contains("dk"));

  for (const auto state : {PrivateKeyring::State::locked, PrivateKeyring::State::absent}) {
    keyring.restart(state);
    EXPECT_EQ(registrationWith(keyring), nullptr);
  }
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    EXPECT_THAT(entry.path().lexically_relative(home.path()), Not(HasSubstr("keychain")))
        << "nothing falls back to files";
  }
}

#ifndef QUORRIN_SANITIZED  // A sanitized library is of no use to a program built without the sanitizer.

class InstalledTreeTest : public ReadmeExampleTest {
 protected:
  InstalledTreeTest() {
    const fs::path first = home.path() / "first";
    outputOf(fmt::format("cmake --install '{}' --prefix {}", QUORRIN_BINARY_DIR, first.string()));
    fs::rename(first, prefix);
  }

  /// The README's example, built once against each library.
  void buildExample() {
    VirtualDisplay::shared();
    outputOf(fmt::format("cmake -G Ninja -S '{}' -B {} -DCMAKE_PREFIX_PATH={} -DREADME_EXAMPLE='{}'",
                         QUORRIN_CONSUMER_DIR, work, prefix, QUORRIN_README_EXAMPLE));
    outputOf("cmake --build " + work);
  }

  std::string webModuleOf(const std::string& library) const {
    return fmt::format("{}/lib/quorrin/{}_web.so", prefix, library);
  }

  std::string httpsModuleOf(const std::string& library) const {
    return fmt::format("{}/lib/quorrin/{}_https.so", prefix, library);
  }

  const std::string prefix = home.path() / "moved";
  const std::string work = home.path() / "work";
};

TEST_F(InstalledTreeTest, TheExampleRunsWithEitherLibraryAndFindsTheLocalPage) {
  buildExample();
  // Only the local page runs a bundle, so this token shows that the library found its resources, and its web
  // module.
  const char* const script = R"(webkit.messageHandlers.quorrin.postMessage(
      JSON.stringify({type: "success", data: {token: "from-the-bundle"}})))";
  const auto bundle = standin::makeBundle("instant", script, "body {}");
  for (const char* module : {"Quorrin", "QuorrinCore"}) {
    SCOPED_TRACE(module);
    service.configure({});
    EXPECT_THAT(run(work + "/with-" + module, "DISPLAY="), StartsWith("pass_"));
    service.configure({.interaction = standin::Interaction::atOnce, .bundle = bundle});
    EXPECT_EQ(run(work + "/with-" + module, ""), "from-the-bundle\n");
  }
}

TEST_F(InstalledTreeTest, ADialogWhoseWebModuleIsMissingOrBrokenFailsAsAPageThatCannotLoad) {
  buildExample();
  fs::remove(webModuleOf("Quorrin"));
  std::ofstream(webModuleOf("QuorrinCore")) << "not a module";

  for (const char* module : {"Quorrin", "QuorrinCore"}) {
    SCOPED_TRACE(module);
    service.configure({});
    EXPECT_THAT(run(work + "/with-" + module, ""), StartsWith("pass_"));
    service.configure({.interaction = standin::Interaction::atOnce});
    EXPECT_EQ(run(work + "/with-" + module, ""), "Network unavailable\n");
  }
}

TEST_F(InstalledTreeTest, AnAppWhoseHttpsModuleIsMissingFailsAsWithoutANetwork) {
  buildExample();
  // Once: the app tries the service's hosts again and again before it gives up.
  fs::remove(httpsModuleOf("Quorrin"));
  EXPECT_EQ(run(work + "/with-Quorrin", ""), "Network unavailable\n");
}

TEST_F(InstalledTreeTest, ACProgramBuildsWithWhatPkgConfigSays) {
  outputOf(
      fmt::format("cc -std=c99 -Wall -Wpedantic -Werror '{}/digest.c' -o {} "
                  "$(PKG_CONFIG_PATH={}/lib/pkgconfig pkg-config --cflags --libs QuorrinCore)",
                  QUORRIN_CONSUMER_DIR, work, prefix));
  EXPECT_THAT(outputOf(fmt::format("env LD_LIBRARY_PATH={}/lib {}", prefix, work)),
              StartsWith("2.1.0 ba7816bf8f01cfea"));
}

TEST_F(InstalledTreeTest, HoldsHardenedLibrariesThatExportOnlyThePublicApiAndNothingOfTheService) {
  for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
    if (entry.is_directory()) continue;
    EXPECT_THAT(entry.path().lexically_relative(prefix),
                testing::MatchesRegex(
                    R"(include/quorrin/\w+\.h|lib/(libQuorrin(Core)?\.so[.0-9]*|)"
                    R"(cmake/Quorrin/.*\.cmake|pkgconfig/\w+\.pc|quorrin/\w+\.bundle/.*\.(html|js)|)"
                    R"(quorrin/Quorrin(Core)?_(web|https)\.so))"));
  }

  for (const char* module : {"Quorrin", "QuorrinCore"}) {
    const std::string library = fmt::format("{}/lib/lib{}.so.1", prefix, module);
    for (const auto& file : {library, webModuleOf(module), httpsModuleOf(module)}) {
      EXPECT_THAT(outputOf("readelf --wide --dynamic --program-headers --dyn-syms " + file),
                  AllOf(HasSubstr("BIND_NOW"), HasSubstr("GNU_RELRO"), HasSubstr("__stack_chk_fail"),
                        Not(HasSubstr("PATH)")), Not(HasSubstr("Shared library: [libQuorrin"))))
          << file;
    }
    // Linking the library costs an app nothing of WebKit's, nor of libcurl's.
    EXPECT_THAT(
        outputOf("readelf --wide --dynamic " + library),
        AllOf(Not(HasSubstr("Shared library: [libwebkit")), Not(HasSubstr("Shared library: [libcurl"))));
    EXPECT_EQ(outputOf("nm --dynamic --defined-only --just-symbols " + webModuleOf(module)),
              "quorrin_web_module\n");
    EXPECT_EQ(outputOf("nm --dynamic --defined-only --just-symbols " + httpsModuleOf(module)),
              "quorrin_https_module\n");

    Program symbols("nm --dynamic --defined-only --demangle --just-symbols " + library);
    while (const auto symbol = symbols.readLine()) {
      EXPECT_THAT(*symbol,
                  testing::ContainsRegex("^quorrin_|^(.* for )?quorrin::(setHostOptions|presenterFor|"
                                         "Quorrin(Client|Config|Delegate|EnvironmentDetector|Error)(::|$))"));
    }
  }
}

#endif

}  // namespace
}  // namespace quorrin
