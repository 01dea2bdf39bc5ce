#include "sdk/support/text.h"

#include <gmock/gmock.h>

#include "sdk/support/encoding.h"
#include "sdk/support/url.h"

namespace quorrin {
namespace {

using namespace std::string_view_literals;
using testing::ElementsAre;

TEST(TextTest, TrimsUnicodeSpacesAndLineBreaksOnlyWhenAsked) {
  EXPECT_EQ(trimBlanks("\t\u00A0 a à\u3000"), "a à");
  EXPECT_EQ(trimBlanks(" \na\n "), "\na\n");
  EXPECT_EQ(trimWhitespace(" \r\na\u2028"), "a");
  EXPECT_EQ(trimWhitespace(" \n"), "");
  EXPECT_EQ(trimWhitespace(" \xA0 "), "\xA0");
}

TEST(TextTest, SplitsAndReplacesInOnePass) {
  EXPECT_THAT(split(",a,,b,", ',', EmptyPieces::keep), ElementsAre("", "a", "", "b", ""));
  EXPECT_THAT(split(",a,,b,", ',', EmptyPieces::drop), ElementsAre("a", "b"));
  EXPECT_EQ(replaceAll("a    b", "  ", " "), "a  b");
  EXPECT_EQ(replaceAll("aa", "a", "aa"), "aaaa");
}

TEST(TextTest, KnowsAndRepairsInvalidUtf8) {
  EXPECT_TRUE(isValidUtf8("aé€😀"));
  EXPECT_EQ(characterCount("aé€😀"), 4);
  for (const char* text :
       {"\x80", "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80"}) {
    EXPECT_FALSE(isValidUtf8(text)) << testing::PrintToString(text);
  }
  EXPECT_EQ(stringFromCChars("é\xFFz\0hidden"sv), "é\uFFFDz");
}

TEST(EncodingTest, Base64FollowsItsPublishedVectorsAndIsReadStrictly) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}};
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(encodeBase64(bytes), text);
    EXPECT_EQ(decodeBase64(text), bytes);
  }
  for (const char* text : {"Zg", "Z===", "====", "Zg==Zg==", "Zm9\n", "-_8="}) {
    EXPECT_FALSE(decodeBase64(text)) << text;
  }
}

TEST(EncodingTest, WritesDigestsUuidsAndUrlComponents) {
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_THAT(randomUuid(),
              testing::MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"));
  EXPECT_EQ(percentEncoded("a b&é/~\0"sv, "/"), "a%20b%26%C3%A9/~%00");
}

}  // namespace
}  // namespace quorrin
