#include "platform/host.h"

#include <gmock/gmock.h>
#include <quorrin/linux.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quorrin {
namespace {

struct LocaleCase {
  const char* all;
  const char* messages;
  const char* lang;
  const char* languages;
  std::vector<std::string> expected;
};

/// Empty is unset, as gettext takes it.
void setOrUnset(const char* name, const char* value) {
  if (*value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEST(HostTest, LanguagesAreThoseThatGettextWouldUse) {
  const std::vector<LocaleCase> cases{
      {"", "", "de_DE.UTF-8@euro", "pt_BR::fr", {"pt-BR", "fr"}},
      {"", "", "de_DE.UTF-8@euro", "", {"de-DE"}},
      {"", "fr_FR", "de_DE", "", {"fr-FR"}},
      {"C.UTF-8", "fr_FR", "de_DE", "", {}},
      // A list of languages that names none leaves the choice to the locale.
      {"", "", "de_DE", "C", {"de-DE"}},
      {"", "", "de_DE", "C.UTF-8:POSIX", {"de-DE"}},
      // In the C locale, messages are untranslated whatever the list says; without a locale, it is C.
      {"C", "", "de_DE", "fr", {}},
      {"", "POSIX", "de_DE", "fr", {}},
      {"", "", "", "fr", {}},
      {"", "fr_FR", "C", "de", {"de"}},
      {"C.UTF-8", "", "", "fr", {"fr"}},
  };
  for (const auto& [all, messages, lang, languages, expected] : cases) {
    setOrUnset("LC_ALL", all);
    setOrUnset("LC_MESSAGES", messages);
    setOrUnset("LANG", lang);
    setOrUnset("LANGUAGE", languages);
    EXPECT_EQ(systemHost().preferredLanguages(), expected)
        << "LC_ALL=" << all << " LC_MESSAGES=" << messages << " LANG=" << lang << " LANGUAGE=" << languages;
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
