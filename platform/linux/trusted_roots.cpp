#include "platform/linux/trusted_roots.h"

#include <curl/curl.h>
#include <openssl/err.h>

namespace quorrin {

OwnedCertificateStore trustedRoots(const std::string& extraCertificate) {
  OwnedCertificateStore store(X509_STORE_new());
  if (!store) return store;

  // From a folder, only the root that a chain needs is read. A bundle has to be parsed whole.
  if (const char* const folder = curl_version_info(CURLVERSION_NOW)->capath) {
    X509_STORE_load_path(store.get(), folder);
  } else {
    X509_STORE_set_default_paths(store.get());
  }
  if (!extraCertificate.empty()) X509_STORE_load_file(store.get(), extraCertificate.c_str());
  // The extra certificate need not be a root.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  ERR_clear_error();
  return store;
}

}  // namespace quorrin
