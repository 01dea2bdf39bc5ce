/*
 * Checks the texts shown to the user: which language a tag leads to, and what remains of a message
 * once addresses are taken out. Tags are reduced to a row of the string table, with English when
 * none fits. Messages from errors pass through the same cleaning before they are shown.
 */
#include "sdk/public/native_strings.h"

#include <gtest/gtest.h>

#include "platform/transport_error.h"
#include "sdk/public/api_error.h"
#include "sdk/public/string_table.h"

namespace quorrin {
namespace {

using Strings = QuorrinNativeStrings;

TEST(LanguagesTest, EveryLanguageIsReachedByItsOwnCodeAndHasAllItsTexts) {
  // Walks the table itself, so a new row is tested at once: its code must resolve to itself, and
  // none of the six texts may be empty.
  for (const auto& [language, row] : kStringTable) {
    EXPECT_EQ(Strings::resolveLanguage(language), language);
    for (const auto text :
         {row.close, row.loading, row.retry, row.verifyUnavailable, row.initFailed, row.verifyTitle}) {
      EXPECT_FALSE(text.empty()) << language;
    }
  }
  EXPECT_EQ(Strings::forLanguage("de_AT").retry, "Wiederholen");
  EXPECT_EQ(Strings::forLanguage("tlh").loading, "Loading…");
}

TEST(LanguagesTest, ResolvesLocaleNamesScriptsAndOldCodes) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"en_US.UTF-8", "en"},
      {"zh_HK", "zh-TW"},
      {"zh-Hans", "zh-CN"},
      {"PT_br", "pt-BR"},
      {"pt-PT", "pt"},
      {"iw", "he"},
      {"nb-NO", "no"},
      {" de@euro\n", "de"},
      {"POSIX", {}},
      {"-", {}},
      {"", {}},
      {"xx-DE", {}},
  };
  for (const auto& [tag, language] : cases) EXPECT_EQ(Strings::resolveLanguage(tag), language) << tag;
}

TEST(MessagesTest, LoseTheirUrlsAndTheServicesHosts) {
  const std::pair<const char*, const char*> cases[] = {
      {" - nothing to hide: ", " - nothing to hide: "},
      {"Failed: HTTPS://example.com/a?b=c", "Failed"},
      {"https://example.com", "Network unavailable"},
      {"No route to eu.Quorrin-API.test:443/v1 today", "No route to today"},
      {"Load (http://a/b) failed", "Load () failed"},
      {"http://a\u3000続き", "\u3000続き"},
      {"quorrin.testing and quorrinxtest", "quorrin.testing and quorrinxtest"},
      {"\xFF at static-1.quorrin-cdn.test", "\xFF at"},
  };
  for (const auto& [message, expected] : cases) EXPECT_EQ(Strings::sanitize(message), expected);
}

// The text has over half a million labels. Matching that recurses or starts over for each label
// would exhaust the stack or take far too long.
TEST(MessagesTest, AMegabyteIsSanitisedWhole) {
  std::string labels;
  while (labels.size() < 1 << 20) labels += "a.";
  EXPECT_EQ(Strings::sanitize("Lost " + labels + "quorrin.test"), "Lost");
  EXPECT_EQ(Strings::sanitize("Lost https://" + labels), "Lost");
  EXPECT_EQ(Strings::sanitize(labels), labels);
}

TEST(MessagesTest, TransportFailuresGetOneOfThreeTexts) {
  const std::pair<int, const char*> cases[] = {
      {-1001, "Request timed out"},        {-1200, "Secure connection failed"},
      {-1206, "Secure connection failed"}, {-1022, "Secure connection failed"},
      {-1199, "Network unavailable"},      {-1207, "Network unavailable"},
  };
  for (const auto& [code, text] : cases) {
    // The error's own message, "secret", must not show up in the text.
    EXPECT_EQ(Strings::userMessage(TransportError(TransportError::Code(code), "secret", false)), text)
        << code;
  }
  EXPECT_EQ(Strings::userMessage(QuorrinApiError::apiError(1, "Down: https://a", {})), "Down");
}

}  // namespace
}  // namespace quorrin
