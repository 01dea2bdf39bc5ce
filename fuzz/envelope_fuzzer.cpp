// The two openers of the envelope, and the gzip reader behind each. No guess gets past the tag, so the
// input is also tried as the body of an envelope that is sealed here.

#include "fuzz/fuzzer.h"
#include "sdk/api/envelope.h"
#include "sdk/api/init_seal.h"
#include "sdk/support/encoding.h"

namespace quorrin {
namespace {

constexpr ByteView kKey = "a key of exactly thirty-two byte";
constexpr ByteView kNonce = "twelve bytes";
constexpr ByteView kGzipMagic = "\x1f\x8b";

Bytes sealed(ByteView body, char flags) {
  return Bytes{envelope::kVersion, flags}.append(kNonce) + crypto::sealAesGcm(kKey, kNonce, body).value();
}

std::optional<Bytes> openedByCore(ByteView blob) { return unsealPayload(blob, hexByteStrings(kKey)); }

std::optional<Bytes> openedByBootstrap(ByteView blob) {
  try {
    return openInitPayload(blob, QuorrinBootstrapKey(Bytes(kKey)));
  } catch (const QuorrinInitCryptoError&) {
    return std::nullopt;
  }
}

void checkOpensTo(ByteView blob, std::optional<ByteView> expected) {
  REQUIRE(openedByCore(blob) == expected);
  REQUIRE(openedByBootstrap(blob) == expected);
}

/// The core also takes zlib streams and empty content, and is alone in verifying checksums.
void checkGzipReadersAgree(ByteView compressed) {
  const Bytes blob = sealed(compressed, envelope::kEncrypted | envelope::kCompressed);
  const auto byCore = openedByCore(blob);
  const auto byBootstrap = openedByBootstrap(blob);
  if (byCore && !byCore->empty() && compressed.starts_with(kGzipMagic)) REQUIRE(byBootstrap == byCore);
}

}  // namespace

void fuzz(std::string_view input) {
  checkOpensTo(input, std::nullopt);
  checkOpensTo(sealed(input, envelope::kEncrypted), input);
  checkGzipReadersAgree(input);

  const std::string text(input.substr(0, input.find('\0')));
  checkOpensTo(sealPayload(text, hexByteStrings(kKey)).value(), text);
}

}  // namespace quorrin
