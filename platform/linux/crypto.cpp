// Only OpenSSL's older digest calls offer the bare compression function.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "platform/crypto.h"

#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <climits>
#include <cstring>
#include <stdexcept>

#include "platform/linux/openssl_owned.h"

namespace quorrin::crypto {
namespace {

// In bytes: the length of an AES-256 key, and of an X25519 public key or shared secret.
constexpr std::size_t kKeySize = 32;

using OwnedCipher = Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

// The values are those that EVP_CipherInit_ex expects for decrypting and encrypting.
enum class Direction { open = 0, seal = 1 };

/// Runs `input` through AES-256-GCM, and writes or checks `tag`.
std::optional<Bytes> runGcm(Direction direction, ByteView key, ByteView nonce, ByteView input, Bytes& tag) {
  // OpenSSL gets bare pointers and would read past the end of a short key or nonce. It also takes
  // the input's length as an int, which a longer input would overflow.
  if (key.size() != kKeySize || nonce.size() != kGcmNonceSize || input.size() > INT_MAX) return std::nullopt;

  const OwnedCipher owner(EVP_CIPHER_CTX_new());
  EVP_CIPHER_CTX* const cipher = owner.get();
  const auto passTag = [&](int control) {
    return EVP_CIPHER_CTX_ctrl(cipher, control, kGcmTagSize, tag.data()) == 1;
  };
  Bytes output(input.size(), '\0');
  int written = 0;
  // The order matters. When opening, the tag has to be set before the final step, which checks it;
  // when sealing, it can be read only after that step. GCM adds no padding, so the output is as
  // long as the input and the final step writes nothing more.
  const bool done =
      cipher &&
      EVP_CipherInit_ex(cipher, EVP_aes_256_gcm(), nullptr, in(key), in(nonce),
                        static_cast<int>(direction)) == 1 &&
      EVP_CipherUpdate(cipher, out(output), &written, in(input), static_cast<int>(input.size())) == 1 &&
      (direction == Direction::seal || passTag(EVP_CTRL_GCM_SET_TAG)) &&
      EVP_CipherFinal_ex(cipher, out(output) + written, &written) == 1 &&
      (direction == Direction::open || passTag(EVP_CTRL_GCM_GET_TAG));
  // Update has already decrypted the text before the tag is checked, so a failed check must drop
  // the output here.
  return done ? std::optional(std::move(output)) : std::nullopt;
}

}  // namespace

Bytes randomBytes(std::size_t count) {
  Bytes bytes(count, '\0');
  // Throws, since the string would otherwise go out still filled with zeros.
  if (RAND_bytes_ex(nullptr, out(bytes), count, 0) != 1) throw std::runtime_error("no random bytes");
  return bytes;
}

Bytes sha256(ByteView message) {
  Bytes digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256_CTX context;
  SHA256_Init(&context);
  SHA256_Update(&context, message.data(), message.size());
  SHA256_Final(out(digest), &context);
  return digest;
}

// Runs one 64-byte block with no padding or length added. SHA256_Transform works on the chaining
// words alone, so the context's other fields can stay unset.
Sha256State sha256Compress(const Sha256State& state, const Sha256Block& block) {
  SHA256_CTX context;
  std::memcpy(context.h, state.data(), sizeof context.h);
  SHA256_Transform(&context, block.data());
  return std::to_array(context.h);
}

std::optional<KeyAgreement> agreeX25519(ByteView peerPublicKey) {
  const OwnedKey peer(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, in(peerPublicKey), peerPublicKey.size()));
  // A fresh key pair for each call; its private half is freed on return, and only the public half
  // leaves.
  const OwnedKey own(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
  if (!peer || !own) return std::nullopt;

  const OwnedKeyContext context(EVP_PKEY_CTX_new(own.get(), nullptr));
  KeyAgreement agreement{Bytes(kKeySize, '\0'), Bytes(kKeySize, '\0')};
  // Holds the buffer's room going in and the length written coming out. Both results are 32 bytes,
  // so one variable serves both calls.
  std::size_t size = kKeySize;
  const bool done = context && EVP_PKEY_derive_init(context.get()) == 1 &&
                    EVP_PKEY_derive_set_peer(context.get(), peer.get()) == 1 &&
                    EVP_PKEY_derive(context.get(), out(agreement.sharedSecret), &size) == 1 &&
                    EVP_PKEY_get_raw_public_key(own.get(), out(agreement.publicKey), &size) == 1;
  return done ? std::optional(std::move(agreement)) : std::nullopt;
}

// No salt is set, so HKDF's default applies. SHA-256 allows at most 255 * 32 = 8160 bytes of
// output; asking for more gives nothing.
std::optional<Bytes> hkdfSha256(ByteView secret, ByteView info, std::size_t length) {
  const OwnedKeyContext context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  Bytes key(length, '\0');
  const bool done =
      context && EVP_PKEY_derive_init(context.get()) == 1 &&
      EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) == 1 &&
      EVP_PKEY_CTX_set1_hkdf_key(context.get(), in(secret), static_cast<int>(secret.size())) == 1 &&
      EVP_PKEY_CTX_add1_hkdf_info(context.get(), in(info), static_cast<int>(info.size())) == 1 &&
      EVP_PKEY_derive(context.get(), out(key), &length) == 1;
  return done ? std::optional(std::move(key)) : std::nullopt;
}

std::optional<Bytes> sealAesGcm(ByteView key, ByteView nonce, ByteView plaintext) {
  Bytes tag(kGcmTagSize, '\0');
  auto sealed = runGcm(Direction::seal, key, nonce, plaintext, tag);
  if (sealed) *sealed += tag;
  return sealed;
}

std::optional<Bytes> openAesGcm(ByteView key, ByteView nonce, ByteView sealed) {
  // Keeps the subtraction below from wrapping round. A text of exactly the tag's size passes: it
  // is an empty message, whose tag is still checked.
  if (sealed.size() < kGcmTagSize) return std::nullopt;
  const std::size_t length = sealed.size() - kGcmTagSize;
  Bytes tag(sealed.substr(length));
  return runGcm(Direction::open, key, nonce, sealed.substr(0, length), tag);
}

bool verifyEd25519(ByteView publicKey, ByteView message, ByteView signature) {
  const OwnedKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, in(publicKey), publicKey.size()));
  const OwnedDigestContext context(EVP_MD_CTX_new());
  // No digest is named because Ed25519 hashes the message itself, which also calls for the
  // one-shot verify.
  return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), in(signature), signature.size(), in(message), message.size()) == 1;
}

}  // namespace quorrin::crypto
