// The primitives that mbedTLS provides.

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/gcm.h>
#include <mbedtls/hkdf.h>
#include <mbedtls/md.h>
#include <quorrin/native.h>

#include <algorithm>
#include <string_view>

#include "native/bytes.h"
#include "native/mbedtls_context.h"

namespace quorrin::native {
namespace {

using Gcm = MbedtlsContext<mbedtls_gcm_context, mbedtls_gcm_init, mbedtls_gcm_free>;
using Entropy = MbedtlsContext<mbedtls_entropy_context, mbedtls_entropy_init, mbedtls_entropy_free>;
using Drbg = MbedtlsContext<mbedtls_ctr_drbg_context, mbedtls_ctr_drbg_init, mbedtls_ctr_drbg_free>;

constexpr unsigned kKeyBits = 256;
constexpr size_t kIvSize = 12;
constexpr size_t kTagSize = 16;

constexpr std::string_view kDrbgLabel = "quorrin-core-rn";
/// The most that the generator gives at once.
constexpr size_t kMaxDrawSize = 1024;

}  // namespace
}  // namespace quorrin::native

using namespace quorrin::native;

int32_t quorrin_aes_256_gcm_encrypt(const uint8_t key[32], const uint8_t iv[12], const void* input,
                                    size_t length, void* output, uint8_t tag[16]) {
  if (!key || !iv || !output || !tag || !is_readable(input, length)) return QUORRIN_STATUS_FAILED;

  Gcm gcm;
  if (const int error = mbedtls_gcm_setkey(gcm.get(), MBEDTLS_CIPHER_ID_AES, key, kKeyBits)) return error;
  return mbedtls_gcm_crypt_and_tag(gcm.get(), MBEDTLS_GCM_ENCRYPT, length, iv, kIvSize, nullptr, 0,
                                   as_bytes(input), static_cast<uint8_t*>(output), kTagSize, tag);
}

int32_t quorrin_aes_256_gcm_decrypt(const uint8_t key[32], const uint8_t iv[12], const void* input,
                                    size_t length, const uint8_t tag[16], void* output) {
  if (!key || !iv || !output || !tag || !is_readable(input, length)) return QUORRIN_STATUS_FAILED;

  Gcm gcm;
  if (const int error = mbedtls_gcm_setkey(gcm.get(), MBEDTLS_CIPHER_ID_AES, key, kKeyBits)) return error;
  return mbedtls_gcm_auth_decrypt(gcm.get(), length, iv, kIvSize, nullptr, 0, tag, kTagSize, as_bytes(input),
                                  static_cast<uint8_t*>(output));
}

int32_t quorrin_hmac_sha256(const void* key, size_t key_length, const void* data, size_t length,
                            uint8_t mac[32]) {
  if (!key || !mac || !is_readable(data, length)) return QUORRIN_STATUS_FAILED;

  const mbedtls_md_info_t* sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
  if (!sha256) return QUORRIN_STATUS_NO_SHA256;
  return mbedtls_md_hmac(sha256, as_bytes(key), key_length, as_bytes(data), length, mac);
}

int32_t quorrin_hkdf_sha256(const void* key, size_t key_length, const void* salt, size_t salt_length,
                            const void* info, size_t info_length, void* output, size_t output_length) {
  if (!key || !output || !is_readable(salt, salt_length) || !is_readable(info, info_length)) {
    return QUORRIN_STATUS_FAILED;
  }

  const mbedtls_md_info_t* sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
  if (!sha256) return QUORRIN_STATUS_NO_SHA256;
  return mbedtls_hkdf(sha256, as_bytes(salt), salt_length, as_bytes(key), key_length, as_bytes(info),
                      info_length, static_cast<uint8_t*>(output), output_length);
}

int32_t quorrin_random_bytes(void* buffer, size_t length) {
  if (!buffer) return QUORRIN_STATUS_FAILED;
  if (length == 0) return QUORRIN_STATUS_OK;

  Entropy entropy;
  Drbg drbg;
  int status = mbedtls_ctr_drbg_seed(drbg.get(), mbedtls_entropy_func, entropy.get(),
                                     as_bytes(kDrbgLabel.data()), kDrbgLabel.size());
  for (size_t drawn = 0; status == QUORRIN_STATUS_OK && drawn < length; drawn += kMaxDrawSize) {
    status = mbedtls_ctr_drbg_random(drbg.get(), static_cast<uint8_t*>(buffer) + drawn,
                                     std::min(length - drawn, kMaxDrawSize));
  }
  return status;
}
