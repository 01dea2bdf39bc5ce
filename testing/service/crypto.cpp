/*
 * Implements the envelope format, the key agreement for ticket requests, the signatures and the
 * text encodings on top of OpenSSL and zlib. `seal` compresses, encrypts and then frames; `unseal`
 * undoes these steps in reverse and gives nothing if one of them fails. Input from a client that
 * is malformed yields an empty or null result, while a failure of the service's own steps throws
 * through `require`. Apart from the bootstrap key, which is loaded once, the functions share no
 * state.
 */
#include "testing/service/crypto.h"

#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>

#include "testing/service/c_calls.h"

namespace quorrin::standin {
namespace {

// An envelope is version (1 byte), flags (1), nonce (12), ciphertext and tag (16), so the shortest
// one has 30 bytes.
constexpr char kVersion = 0x01;
constexpr char kCompressed = 0x01;
constexpr char kEncrypted = 0x02;
constexpr int kHeaderSize = 2;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kWorthCompressing = 256;
// The added 16 makes zlib write and expect a gzip header and trailer instead of its own.
constexpr int kGzipWindow = MAX_WBITS + 16;

Bytes randomBytes(std::size_t count) {
  Bytes bytes(count, 0);
  require(RAND_bytes(out(bytes), static_cast<int>(count)) == 1, "draw random bytes");
  return bytes;
}

/// Runs `step`, which is deflate or inflate, over all of `input`, and then `end`.
std::optional<Bytes> pump(z_stream& stream, ByteView input, int (*step)(z_stream*, int),
                          int (*end)(z_stream*)) {
  // The stream must already be initialised; from here on `end` releases it on every way out,
  // exceptions included.
  const auto owner = own(&stream, end);
  stream.next_in = in(input);
  stream.avail_in = input.size();
  Bytes output;
  std::array<unsigned char, 4096> chunk;
  do {
    stream.next_out = chunk.data();
    stream.avail_out = chunk.size();
    const int status = step(&stream, Z_FINISH);
    output.append(chunk.begin(), chunk.end() - stream.avail_out);
    if (status == Z_STREAM_END) return output;
  } while (stream.avail_out == 0);
  // A full chunk means that more output may be waiting. Room left without the end of the stream
  // means that the input is cut short or corrupt. Output of 10000 bytes takes three turns: 4096,
  // 4096 and 1808.
  return std::nullopt;
}

Bytes gzip(ByteView plain) {
  z_stream stream{};
  require(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kGzipWindow, 4, Z_DEFAULT_STRATEGY) == Z_OK,
          "deflate");
  return pump(stream, plain, deflate, deflateEnd).value();
}

std::optional<Bytes> gunzip(ByteView packed) {
  z_stream stream{};
  require(inflateInit2(&stream, kGzipWindow) == Z_OK, "inflate");
  return pump(stream, packed, inflate, inflateEnd);
}

/// Transforms `text` in place. Encrypting writes `tag`; decrypting checks it.
bool runAesGcm(bool encrypt, ByteView key, ByteView nonce, Bytes& text, Bytes& tag) {
  const auto owner = own(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  auto* cipher = owner.get();
  int length = 0;
  // The key's size is checked first because the cipher reads 32 bytes whatever the view holds. The
  // tag is set before the final call, which does the comparing, and can be fetched only after it.
  // When decryption fails, `text` already holds unverified output, so the caller must discard it.
  return key.size() == kKeySize &&
         EVP_CipherInit_ex(cipher, EVP_aes_256_gcm(), nullptr, in(key), in(nonce), encrypt) == 1 &&
         EVP_CipherUpdate(cipher, out(text), &length, in(text), static_cast<int>(text.size())) == 1 &&
         (encrypt || EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1) &&
         EVP_CipherFinal_ex(cipher, out(text) + length, &length) == 1 &&
         (!encrypt || EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1);
}

Bytes fromBase64Url(std::string text) {
  // Only the unpadded URL alphabet is accepted; text in the standard alphabet counts as malformed.
  if (text.find_first_of("+/=") != std::string::npos) return {};
  std::replace(text.begin(), text.end(), '-', '+');
  std::replace(text.begin(), text.end(), '_', '/');
  // Restores the padding: 43 characters get one "=", and 44 get none.
  return fromBase64(text.append((4 - text.size() % 4) % 4, '='));
}

}  // namespace

std::string toHex(ByteView bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) text += {kDigits[byte >> 4], kDigits[byte & 15]};
  return text;
}

std::string toBase64(ByteView bytes) {
  // Five bytes need (5 + 2) / 3 * 4 = 8 characters. EVP_EncodeBlock also writes a closing null,
  // which lands on the string's own terminator.
  std::string text((bytes.size() + 2) / 3 * 4, 0);
  EVP_EncodeBlock(out(text), in(bytes), static_cast<int>(bytes.size()));
  return text;
}

Bytes fromHex(std::string_view text) {
  // An odd number of digits or a character that is no hex digit makes the conversion fail, and the
  // result is then empty.
  Bytes bytes(text.size() / 2, 0);
  const bool read =
      OPENSSL_hexstr2buf_ex(out(bytes), bytes.size(), nullptr, std::string(text).c_str(), 0) == 1;
  return read ? bytes : Bytes();
}

Bytes fromBase64(std::string_view text) {
  Bytes bytes(text.size(), 0);
  const int padded = EVP_DecodeBlock(out(bytes), in(text), static_cast<int>(text.size()));
  if (padded <= 0) return {};
  // EVP_DecodeBlock counts padding as data. "TQ==" is reported as 3 bytes, and as both endings
  // match, 1 remains.
  bytes.resize(padded - text.ends_with("=") - text.ends_with("=="));
  // Encoding again rejects what the decoder tolerates, such as surrounding white space or stray
  // low bits: "TR==" decodes to the same byte as "TQ==" but does not come back as "TR==".
  return toBase64(bytes) == text ? bytes : Bytes();
}

std::string randomHex(std::size_t bytes) { return toHex(randomBytes(bytes)); }

Bytes sha256(ByteView bytes) {
  Bytes digest(32, 0);
  require(EVP_Digest(bytes.data(), bytes.size(), out(digest), nullptr, EVP_sha256(), nullptr) == 1, "hash");
  return digest;
}

Bytes hmacSha256(ByteView key, ByteView message) {
  Bytes digest(32, 0);
  require(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), in(message), message.size(),
               out(digest), nullptr),
          "compute an HMAC");
  return digest;
}

Bytes seal(ByteView plain, ByteView key) {
  const bool compress = plain.size() >= kWorthCompressing;
  const char flags = compress ? kEncrypted | kCompressed : kEncrypted;
  // GCM must not see the same nonce twice under one key, so each envelope draws a new one.
  const auto nonce = randomBytes(kNonceSize);
  auto text = compress ? gzip(plain) : Bytes(plain);
  Bytes tag(kTagSize, 0);
  require(runAesGcm(true, key, nonce, text, tag), "seal with that key");
  return Bytes{kVersion, flags} + nonce + text + tag;
}

std::optional<Bytes> unseal(ByteView envelope, ByteView key) {
  constexpr std::size_t kOverhead = kHeaderSize + kNonceSize + kTagSize;
  // The length check comes first, as the indexing and the subtractions below depend on it. An
  // envelope of 100 bytes holds 70 of ciphertext.
  if (envelope.size() < kOverhead || envelope[0] != kVersion || !(envelope[1] & kEncrypted))
    return std::nullopt;
  Bytes text(envelope.substr(kHeaderSize + kNonceSize, envelope.size() - kOverhead));
  Bytes tag(envelope.substr(envelope.size() - kTagSize));
  if (!runAesGcm(false, key, envelope.substr(kHeaderSize, kNonceSize), text, tag)) return std::nullopt;
  // Unpacking happens only after the tag has matched, and can still give nothing if the content is
  // no complete gzip stream.
  return envelope[1] & kCompressed ? gunzip(text) : text;
}

Bytes bootstrapKeyFor(std::string_view header) {
  constexpr std::string_view kKeyId = "kid:1|";
  // Loaded at the first call and never deleted, so threads that are still running at exit can go
  // on using it.
  static const auto& ours = *new Key(loadServiceKey("bootstrap-1"));
  if (!header.starts_with(kKeyId)) return {};

  const auto point = fromBase64Url(std::string(header.substr(kKeyId.size())));
  const auto theirs =
      own(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, in(point), point.size()), EVP_PKEY_free);
  const auto agreement = own(EVP_PKEY_CTX_new(ours.get(), nullptr), EVP_PKEY_CTX_free);
  Bytes secret(kKeySize, 0);
  std::size_t length = secret.size();
  // A point that is not 32 bytes long leaves `theirs` null. The empty key returned for it fails
  // the size check in `runAesGcm`, so `unseal` then gives nothing.
  if (!theirs || EVP_PKEY_derive_init(agreement.get()) != 1 ||
      EVP_PKEY_derive_set_peer(agreement.get(), theirs.get()) != 1 ||
      EVP_PKEY_derive(agreement.get(), out(secret), &length) != 1) {
    return {};
  }
  // HKDF with no salt, for one block of output.
  return hmacSha256(hmacSha256("", secret), "quorrin/init-bootstrap/v1\x01");
}

Key loadServiceKey(const std::string& name) {
  const auto path = QUORRIN_SERVICE_KEYS_DIR "/" + name + ".pem";
  const auto file = own(BIO_new_file(path.c_str(), "r"), BIO_free);
  // A file that cannot be opened also ends as a null key, so one check covers both failures and
  // names the path.
  Key key(file ? PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  require(key != nullptr, ("read " + path).c_str());
  return key;
}

Bytes signEd25519(const Key& key, ByteView message) {
  const auto signer = own(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Bytes signature(64, 0);
  std::size_t length = signature.size();
  // No digest is named because Ed25519 does its own hashing, and it needs the whole message in one
  // call.
  require(EVP_DigestSignInit(signer.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
              EVP_DigestSign(signer.get(), out(signature), &length, in(message), message.size()) == 1,
          "sign");
  return signature;
}

Key parseP256(ByteView spki) {
  // OpenSSL's own DER decoder would take longer than all the rest of a verification.
  const auto prefix = fromHex("3059301306072a8648ce3d020106082a8648ce3d030107034200");
  // The fixed prefix takes 26 of the 91 bytes and leaves 65 for the uncompressed point.
  if (spki.size() != 91 || !spki.starts_with(prefix)) return nullptr;
  Bytes point(spki.substr(prefix.size()));
  // The parameters only point at `curve` and `point`, so both must be writable and outlive the
  // import below.
  std::string curve = "P-256";
  std::array<OSSL_PARAM, 3> parts = {{
      OSSL_PARAM_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, curve.data(), curve.size()),
      OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
      OSSL_PARAM_END,
  }};
  const auto reader = own(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata_init(reader.get()) != 1 ||
      EVP_PKEY_fromdata(reader.get(), &key, EVP_PKEY_PUBLIC_KEY, parts.data()) != 1) {
    return nullptr;
  }
  return {key, EVP_PKEY_free};
}

bool verifyP256(const Key& key, ByteView message, ByteView signature) {
  const auto verifier = own(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // A null key gives false, so callers may pass on the result of `parseP256` unchecked. The
  // signature is expected in DER form, not as two bare 32-byte numbers.
  return key && EVP_DigestVerifyInit(verifier.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
         EVP_DigestVerify(verifier.get(), in(signature), signature.size(), in(message), message.size()) == 1;
}

}  // namespace quorrin::standin
