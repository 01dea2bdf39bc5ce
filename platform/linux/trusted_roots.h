#pragma once

#include <openssl/x509_vfy.h>

#include <string>

#include "platform/linux/owned.h"

namespace quorrin {

using OwnedCertificateStore = Owned<X509_STORE, X509_STORE_free>;

/// The system's root certificates, and beside them the one in the PEM file `extraCertificate`, if that can
/// be read. One store serves every connection. Null when memory runs out.
OwnedCertificateStore trustedRoots(const std::string& extraCertificate);

}  // namespace quorrin
