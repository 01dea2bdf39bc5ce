#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace quorrin {

/// The texts that the SDK itself shows around the captcha page, in one language; and the wording of
/// errors, which is English in all of them.
struct QuorrinNativeStrings {
  std::string_view close;
  std::string_view loading;
  std::string_view retry;
  std::string_view verifyUnavailable;
  std::string_view initFailed;
  std::string_view verifyTitle;

  /// The user's first language tag, or an empty text.
  static std::string preferredLanguage(const Host& host);
  /// The supported language that serves a language tag or a locale name.
  static std::optional<std::string> resolveLanguage(std::string_view tag);
  /// The texts for `tag`, or the English ones.
  static QuorrinNativeStrings forLanguage(std::string_view tag);

  /// `message` without URLs and without the service's host names.
  static std::string sanitize(std::string_view message);
  static bool isSecureConnectionError(const std::exception& error);
  /// What a user may be told about `error`.
  static std::string userMessage(const std::exception& error);
};

}  // namespace quorrin
