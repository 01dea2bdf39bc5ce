#pragma once

#include <quorrin/error.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/support/word_set.h"

namespace quorrin {

/// What the SDK knows about error codes. An empty code stands for none.
namespace QuorrinErrorCodes {

inline constexpr WordSet configCodes{"app_not_found",   "app_disabled",       "app_expired",
                                     "invalid_app_key", "invalid_app_secret", "domain_not_allowed",
                                     "pkg_not_allowed", "invalid_platform"};

inline constexpr WordSet cryptoCodes{
    "unsupported_browser_crypto", "gzip_decode_failed",           "aes_gcm_decrypt_failed",
    "aes_gcm_tag_mismatch",       "webcrypto_unavailable",        "crypto_polyfill_all_cdns_failed",
    "bad_bootstrap_key_length",   "invalid_server_pubkey_length", "init_seal_output_too_short"};

inline constexpr WordSet rateLimitCodes{"ip_blocked",
                                        "ip_rate_limit_exceeded",
                                        "app_rate_limit_exceeded",
                                        "ip_app_rate_limit_exceeded",
                                        "policy_rate_limit_exceeded",
                                        "too_many_failures",
                                        "qps_exceeded",
                                        "rpm_exceeded",
                                        "daily_limit_exceeded"};

inline constexpr WordSet serverTokenCodes{"server_token_required", "server_token_invalid",
                                          "server_token_exhausted", "server_token_app_mismatch",
                                          "server_token_binding_mismatch"};

inline constexpr WordSet businessCodes{"verify_failed",       "wrong_answer",
                                       "invalid_answer",      "answer_invalid",
                                       "pow_invalid_pow",     "invalid_pow",
                                       "pow_failed",          "pow_required",
                                       "challenge_expired",   "challenge_invalid_status",
                                       "challenge_not_found", "challenge_completed",
                                       "challenge_mismatch",  "challenge_id_mismatch",
                                       "need_new_challenge",  "slider_fail",
                                       "click_fail",          "rotate_fail",
                                       "trajectory_fail",     "max_attempts_reached",
                                       "binding_mismatch",    "token_not_found",
                                       "token_invalid",       "ai_wins",
                                       "game_already_ended",  "game_draw",
                                       "max_attempts"};

/// Server-token failures that the app is told it may retry.
inline constexpr WordSet refreshableServerTokenCodes{"server_token_invalid", "server_token_exhausted",
                                                     "server_token_required"};

inline constexpr WordSet tokenMismatchCodes{"server_token_binding_mismatch", "server_token_app_mismatch"};

inline constexpr WordSet localSetupCodes{"not_initialized", "no_presenter"};

enum class ErrorClass { network, config, blocked, rateLimit, serverToken, business, clockSkew };

/// Whether the fault lies in how the SDK is set up on this device.
bool isLocalConfigCode(std::string_view code);

ErrorClass errorClass(std::string_view code);

/// `serverTokenRetry`: whether the app has a way to get a new server token.
bool isRetryable(std::string_view code, bool serverTokenRetry);

}  // namespace QuorrinErrorCodes

/// `error` as it is reported for one attempt.
QuorrinError copyForAttempt(const QuorrinError& error, const std::string& message, std::int64_t attempt,
                            bool willRetry);

}  // namespace quorrin
