/*
 * Builds a TLS server context around a fresh P-256 key and leaves the matching trust anchor on
 * disk as a PEM file. The constructor drafts a certificate for the build's hosts, has it signed by
 * itself or by a new root, writes whichever of the two is the anchor, and then loads certificate
 * and key into the context. The private keys stay in memory. The file lasts until the destructor
 * removes it.
 */
#include "testing/service/certificate.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>

#include "sdk/public/build_settings.h"
#include "testing/service/c_calls.h"

namespace quorrin::standin {
namespace {

constexpr long kDaySeconds = 24L * 60 * 60;

// Joins the hosts in the syntax that X509V3_EXT_conf_nid parses: hosts a and b become
// "DNS:a,DNS:b".
std::string alternativeNames() {
  std::string names;
  const auto add = [&](std::string_view host) {
    names.append(names.empty() ? "DNS:" : ",DNS:").append(host);
  };
  for (const auto host : settings::kApiHosts) add(host);
  for (const auto host : settings::kStaticHosts) add(host);
  for (const auto url : settings::kBypassServers) add(url.substr(url.rfind('/') + 1));
  return names;
}

/// A certificate for `key` that says `claim` in the extension `kind`, and still lacks its issuer.
auto draft(EVP_PKEY* key, long serial, const char* subject, int kind, const std::string& claim) {
  auto owner = own(X509_new(), X509_free);
  auto* certificate = owner.get();
  const auto extension = own(X509V3_EXT_conf_nid(nullptr, nullptr, kind, claim.c_str()), X509_EXTENSION_free);
  // The validity starts a day in the past, so a client whose clock is up to a day behind still
  // accepts the certificate.
  require(X509_set_version(certificate, X509_VERSION_3) &&
              ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial) &&
              X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC, in(subject),
                                         -1, -1, 0) &&
              X509_gmtime_adj(X509_getm_notBefore(certificate), -kDaySeconds) &&
              X509_gmtime_adj(X509_getm_notAfter(certificate), 30 * kDaySeconds) &&
              X509_add_ext(certificate, extension.get(), -1) && X509_set_pubkey(certificate, key),
          "make a certificate");
  return owner;
}

// The signature covers the issuer's name, so the name is set first. Passing one certificate as
// both arguments makes it self-signed.
void issue(X509* certificate, X509* issuer, EVP_PKEY* issuerKey) {
  require(X509_set_issuer_name(certificate, X509_get_subject_name(issuer)) &&
              X509_sign(certificate, issuerKey, EVP_sha256()),
          "sign a certificate");
}

std::string writeTemporaryFile(X509* certificate) {
  constexpr std::string_view kSuffix = ".pem";
  auto path = (std::filesystem::temp_directory_path() / "quorrin-standin-XXXXXX").string().append(kSuffix);
  // Fills in the six X in place, which is why `path` is not const; the suffix length tells where
  // they end.
  const int descriptor = mkstemps(path.data(), kSuffix.size());
  require(descriptor >= 0, "create a file for its certificate");
  const auto file = own(BIO_new_fd(descriptor, BIO_CLOSE), BIO_free);
  require(PEM_write_bio_X509(file.get(), certificate) == 1, "write its certificate");
  return path;
}

}  // namespace

Certificate::Certificate(Issuer issuer) : context_(SSL_CTX_new(TLS_server_method()), SSL_CTX_free) {
  const auto key = own(EVP_EC_gen("P-256"), EVP_PKEY_free);
  const auto certificate =
      draft(key.get(), 1, "Quorrin stand-in service", NID_subject_alt_name, alternativeNames());
  if (issuer == Issuer::itself) {
    issue(certificate.get(), certificate.get(), key.get());
    path_ = writeTemporaryFile(certificate.get());
  } else {
    const auto rootKey = own(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const auto root =
        draft(rootKey.get(), 2, "Quorrin stand-in authority", NID_basic_constraints, "critical,CA:TRUE");
    issue(root.get(), root.get(), rootKey.get());
    issue(certificate.get(), root.get(), rootKey.get());
    path_ = writeTemporaryFile(root.get());
  }
  // The context takes its own references, so the local owners may release theirs. A separate root
  // is not added here: the client has to get it from `path()`.
  require(SSL_CTX_use_certificate(context_.get(), certificate.get()) == 1 &&
              SSL_CTX_use_PrivateKey(context_.get(), key.get()) == 1,
          "set up TLS");
  // Without resumption every connection has its certificate checked.
  SSL_CTX_set_num_tickets(context_.get(), 0);
}

Certificate::~Certificate() { std::remove(path_.c_str()); }

}  // namespace quorrin::standin
