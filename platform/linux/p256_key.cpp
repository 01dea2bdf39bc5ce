/*
 * Makes P-256 private keys as DER and turns such DER back into an object that signs. loadP256Key
 * takes what generateP256Key returns; it checks the curve and reads the public point once, so that
 * signing and publicPoint need not.
 */
#include "platform/linux/p256_key.h"

#include <openssl/core_names.h>

#include <utility>

#include "platform/linux/openssl_owned.h"

namespace quorrin {
namespace {

// An uncompressed point: a prefix byte and two coordinates of 32 bytes, 1 + 32 + 32.
constexpr std::size_t kPointSize = 65;

class P256Key final : public SigningKey {
 public:
  P256Key(OwnedKey key, Bytes point) : key_(std::move(key)), point_(std::move(point)) {}

  Bytes publicPoint() const override { return point_; }
  bool isHardwareBacked() const override { return false; }

  std::optional<Bytes> sign(ByteView message) const override {
    const OwnedDigestContext context(EVP_MD_CTX_new());
    // The most that a signature can take, 72 bytes for P-256. Its DER form varies in length, so
    // EVP_DigestSign sets size to what it wrote, say 70, and the rest is cut off.
    std::size_t size = EVP_PKEY_get_size(key_.get());
    Bytes signature(size, '\0');
    const bool done = context &&
                      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
                      EVP_DigestSign(context.get(), out(signature), &size, in(message), message.size()) == 1;
    return done ? std::optional(signature.substr(0, size)) : std::nullopt;
  }

 private:
  OwnedKey key_;
  Bytes point_;
};

}  // namespace

std::optional<Bytes> generateP256Key() {
  const OwnedKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", SN_X9_62_prime256v1));
  if (!key) return std::nullopt;
  // OpenSSL sizes the encoding that it writes: one that runs short of memory falls back to another, so a
  // size asked for first need not be the size written.
  unsigned char* written = nullptr;
  const int size = i2d_PrivateKey(key.get(), &written);
  const OwnedOpenSslBytes der(written);
  if (size <= 0 || !der) return std::nullopt;
  return Bytes(reinterpret_cast<const char*>(der.get()), size);
}

std::shared_ptr<const SigningKey> loadP256Key(ByteView der) {
  const unsigned char* start = in(der);
  OwnedKey key(d2i_PrivateKey(EVP_PKEY_EC, nullptr, &start, static_cast<long>(der.size())));

  // Sized for the one accepted name and its terminator. EVP_PKEY_EC admits other curves too, so
  // the name has to be compared; one that does not fit is refused as well.
  char curve[sizeof SN_X9_62_prime256v1] = {};
  Bytes point(kPointSize, '\0');
  const bool isUsable = key && EVP_PKEY_get_group_name(key.get(), curve, sizeof curve, nullptr) == 1 &&
                        std::string_view(curve) == SN_X9_62_prime256v1 &&
                        EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                                        out(point), point.size(), nullptr) == 1;
  return isUsable ? std::make_shared<P256Key>(std::move(key), std::move(point)) : nullptr;
}

}  // namespace quorrin
