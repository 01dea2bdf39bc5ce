#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

namespace quorrin::standin {

/// Who signs a certificate. One that is its own trust anchor suits both clients that verify a chain and
/// clients that compare the certificate they are served.
enum class Issuer { itself, newAuthority };

/// A new certificate for every host of this build.
class Certificate {
 public:
  explicit Certificate(Issuer issuer);
  ~Certificate();
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;

  /// A PEM file of its trust anchor, which is removed with this object.
  const std::string& path() const { return path_; }
  SSL_CTX* serverContext() const { return context_.get(); }

 private:
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context_;
  std::string path_;
};

}  // namespace quorrin::standin
