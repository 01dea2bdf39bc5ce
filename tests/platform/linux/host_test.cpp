#include "platform/host.h"

#include <gmock/gmock.h>
#include <quorrin/linux.h>

#include <cstdlib>

namespace quorrin {
namespace {

using testing::ElementsAre;

TEST(HostTest, LanguagesComeFromTheFirstLocaleVariableThatIsSet) {
  unsetenv("LC_MESSAGES");
  setenv("LANG", "de_DE.UTF-8@euro", 1);
  setenv("LC_ALL", "", 1);
  setenv("LANGUAGE", "pt_BR::fr", 1);
  EXPECT_THAT(systemHost().preferredLanguages(), ElementsAre("pt-BR", "fr"));

  unsetenv("LANGUAGE");
  EXPECT_THAT(systemHost().preferredLanguages(), ElementsAre("de-DE"));

  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_THAT(systemHost().preferredLanguages(), ElementsAre());

  // A list of languages that names none leaves the choice to the locale.
  unsetenv("LC_ALL");
  for (const char* none : {"C", "POSIX", "C.UTF-8:POSIX"}) {
    setenv("LANGUAGE", none, 1);
    EXPECT_THAT(systemHost().preferredLanguages(), ElementsAre("de-DE")) << none;
  }
}

TEST(HostDeathTest, OptionsFillTheIdentityAndAreFixedByTheFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto inAFreshProcess = [] {
    const bool accepted = setHostOptions({.appName = "Caf\xE9", .appBuild = "7"});
    const AppIdentity app = systemHost().app();
    const bool acceptedLate = setHostOptions({.appId = "late"});
    std::fprintf(stderr, "%d %d %s|%s|%s|%s", accepted, acceptedLate, app.id.c_str(), app.name.c_str(),
                 app.version.c_str(), app.build.c_str());
    std::exit(0);
  };
  EXPECT_EXIT(inAFreshProcess(), testing::ExitedWithCode(0),
              testing::HasSubstr("1 0 linux-test|Caf\uFFFD||7"));
}

}  // namespace
}  // namespace quorrin
