/// Quorrin's native core: hashing, authenticated encryption, the sealed envelope, the device record and the
/// native-challenge responder, for callers in C99 or C++.
///
/// - Texts are NUL-terminated UTF-8. Bytes travel as a pointer and a length; an input may be NULL when its
///   length is 0, unless it is a key.
/// - A status is one of the `QUORRIN_STATUS_` values or a negative mbedTLS error code. After a failure, an
///   output buffer holds nothing of use.
/// - Whatever the core allocates for its caller is released with `quorrin_free_string`.
/// - The core keeps no state: any function may be called from any thread at any time. None throws.
#ifndef QUORRIN_NATIVE_H
#define QUORRIN_NATIVE_H

#include <stddef.h>
#include <stdint.h>

/// Marks a function that the library exports.
#define QUORRIN_NATIVE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/// The core's own statuses.
enum {
  QUORRIN_STATUS_OK = 0,          ///< Success.
  QUORRIN_STATUS_FAILED = -1,     ///< A missing or out-of-range argument, or a failure of the core's own.
  QUORRIN_STATUS_NO_SHA256 = -2,  ///< mbedTLS was built without SHA-256.
};

// The library

/// The core's version. A constant: never freed.
QUORRIN_NATIVE_API const char* quorrin_get_version(void);

/// 32 lowercase hex digits that identify this build. A constant: never freed.
QUORRIN_NATIVE_API const char* quorrin_get_build_id(void);

/// What this core can do, as a comma-separated list without blanks. A constant: never freed.
QUORRIN_NATIVE_API const char* quorrin_get_caps(void);

/// Releases a text or a buffer that the core allocated. Accepts NULL.
QUORRIN_NATIVE_API void quorrin_free_string(void* memory);

// Primitives

/// Writes the SHA-256 of `data`. It allocates nothing and cannot fail; given a NULL it cannot use, it does
/// nothing.
QUORRIN_NATIVE_API void quorrin_sha256(const void* data, size_t length, uint8_t digest[32]);

/// As `quorrin_sha256`, but writes 64 lowercase hex digits and a NUL.
QUORRIN_NATIVE_API void quorrin_sha256_hex(const void* data, size_t length, char hex[65]);

/// The smallest nonce below `max_iterations` for which the SHA-256 of `challenge`, followed by the nonce in
/// decimal, starts with `zero_bits` zero bits. -1 if there is none, or for more than 256 bits.
QUORRIN_NATIVE_API int64_t quorrin_pow_solve(const char* challenge, uint32_t zero_bits,
                                             uint64_t max_iterations);

/// Encrypts `length` bytes into `output`, with no additional data, and writes the tag. Returns a status.
QUORRIN_NATIVE_API int32_t quorrin_aes_256_gcm_encrypt(const uint8_t key[32], const uint8_t iv[12],
                                                       const void* input, size_t length, void* output,
                                                       uint8_t tag[16]);

/// Decrypts `length` bytes into `output`. Returns a status: when the tag does not verify it is mbedTLS's
/// `MBEDTLS_ERR_GCM_AUTH_FAILED`, and `output` holds no plaintext.
QUORRIN_NATIVE_API int32_t quorrin_aes_256_gcm_decrypt(const uint8_t key[32], const uint8_t iv[12],
                                                       const void* input, size_t length,
                                                       const uint8_t tag[16], void* output);

/// Writes the HMAC-SHA256 of `data`. Returns a status.
QUORRIN_NATIVE_API int32_t quorrin_hmac_sha256(const void* key, size_t key_length, const void* data,
                                               size_t length, uint8_t mac[32]);

/// Derives `output_length` bytes, at most 8160, with HKDF-SHA256 (RFC 5869). Returns a status.
QUORRIN_NATIVE_API int32_t quorrin_hkdf_sha256(const void* key, size_t key_length, const void* salt,
                                               size_t salt_length, const void* info, size_t info_length,
                                               void* output, size_t output_length);

/// Fills `buffer` from a freshly seeded cryptographic generator. Returns a status.
QUORRIN_NATIVE_API int32_t quorrin_random_bytes(void* buffer, size_t length);

/// Inflates a gzip or zlib stream into a new buffer, which is not NUL-terminated. Returns NULL, and leaves
/// `out_length` alone, when the stream is empty, corrupt or cut short, or inflates to more than 16 MiB.
QUORRIN_NATIVE_API uint8_t* quorrin_gunzip(const void* input, size_t length, size_t* out_length);

/// Copies as much of `source` as fits in `capacity` bytes with a NUL, never splitting a character. A NULL
/// source counts as empty; a capacity of 0 writes nothing.
QUORRIN_NATIVE_API void quorrin_utf8_copy_capped(char* destination, size_t capacity, const char* source);

// The sealed envelope

/// Seals a text into a new buffer: version 0x01, flags, a random 12-byte nonce, the AES-256-GCM ciphertext
/// and the 16-byte tag. Flag 0x02 says "encrypted"; flag 0x01 says that the text was gzipped first, which is
/// done whenever it saves a byte. The version and the flags are outside the tag.
///
/// The key is the first 64 characters of `key_hex`, hex digits of either case; the rest is ignored.
/// On any failure returns NULL and leaves `out_length` alone.
QUORRIN_NATIVE_API uint8_t* quorrin_seal_payload(const char* plaintext, const char* key_hex,
                                                 size_t* out_length);

/// Opens an envelope into a new buffer: `*out_length` bytes and then a NUL. Returns NULL, and leaves
/// `out_length` alone, for a bad key or an envelope that is short, foreign, unencrypted or altered, or that
/// `quorrin_gunzip` cannot inflate.
QUORRIN_NATIVE_API char* quorrin_unseal_payload(const void* envelope, size_t length, const char* key_hex,
                                                size_t* out_length);

// The device record

/// One network interface of a `quorrin_device_info`.
typedef struct quorrin_nic_info {
  char name[32];     ///< Interface name.
  char mac[20];      ///< MAC address.
  char ipv4[16];     ///< IPv4 address.
  char ipv6[48];     ///< IPv6 address.
  int32_t wireless;  ///< Non-zero for a wireless interface.
} quorrin_nic_info;

/// Facts about a device, in a fixed layout. Whatever is not collected is zero or empty.
typedef struct quorrin_device_info {
  char platform[32];          ///< Operating-system family, as the service names it.
  char arch[32];              ///< Processor architecture, as the service names it.
  char hostname[256];         ///< Host name.
  char username[256];         ///< User name.
  char cpuModel[256];         ///< Processor model.
  int32_t cpuCores;           ///< Logical processors.
  uint64_t totalMemory;       ///< Memory, in bytes.
  uint64_t freeDisk;          ///< Free disk space, in bytes.
  uint64_t totalDisk;         ///< Disk size, in bytes.
  char machineId[256];        ///< Machine identifier.
  char macAddresses[512];     ///< List of MAC addresses.
  char diskSerial[256];       ///< Disk serial number.
  char localIp[64];           ///< Local IP address.
  char ssid[128];             ///< Wi-Fi network name.
  char gpuModel[256];         ///< Graphics processor's name.
  int32_t screenCount;        ///< Number of screens.
  char screenInfo[512];       ///< Description of the screens.
  quorrin_nic_info nics[16];  ///< Network interfaces.
  int32_t nicCount;           ///< How many of `nics` are in use.
  uint32_t envFlags;          ///< Environment flags; the core itself raises none.
} quorrin_device_info;

/// Clears the record and fills in `platform` and `arch`. Nothing that identifies a device is collected.
QUORRIN_NATIVE_API void quorrin_collect_device_info(quorrin_device_info* info);

/// Writes the record's fingerprint, a SHA-256, as 64 lowercase hex digits and a NUL.
QUORRIN_NATIVE_API void quorrin_generate_fingerprint(const quorrin_device_info* info, char hex[65]);

/// A new JSON text, `{"success":true,"fingerprint":...,"deviceInfo":{...}}`, for a freshly collected record.
/// NULL when memory runs out.
QUORRIN_NATIVE_API char* quorrin_get_fingerprint_json(void);

/// A new JSON text, `{"v":1,"items":{...}}`, holding the members of the object `items_json` (which may be
/// NULL or blank) and, unless that names them, the machine's "cpu_cores" and "mem_total_gb". NULL when
/// `items_json` is not an object, or when memory runs out.
QUORRIN_NATIVE_API char* quorrin_collect_mobile_info(const char* items_json);

// Native challenges

/// Answers a version-1 challenge, `{"s":hex,"n":hex,"k":rounds,"d":{...}}`, however long that takes: up to
/// ten million HMACs.
///
/// Returns a status. `*reply` receives a new JSON text, also with a failure, when it names the error. It is
/// NULL only when memory ran out.
QUORRIN_NATIVE_API int32_t quorrin_nchal_rc(const char* request, char** reply);

/// Answers a version-2 challenge, `{"v":2,"n":hex,"b":milliseconds,"items":[...]}`, working for no longer
/// than its budget "b": 250 ms by default, 10 s at most. `context` is NULL or a JSON object with the texts
/// "platform", "ticket", "device_id", "ver" and "arch".
///
/// The status and `*reply` are as for `quorrin_nchal_rc`. An item that fails does not fail the call.
QUORRIN_NATIVE_API int32_t quorrin_nchal_respond(const char* request, const char* context, char** reply);

#ifdef __cplusplus
}
#endif

#endif  // QUORRIN_NATIVE_H
