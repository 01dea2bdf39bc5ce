#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

namespace quorrin::standin {

/// A new self-signed certificate for every host of this build. It is its own trust anchor, which suits both
/// clients that verify a chain and clients that compare the certificate they are served.
class Certificate {
 public:
  Certificate();
  ~Certificate();
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;

  /// A PEM file of the public part, which is removed with this object.
  const std::string& path() const { return path_; }
  SSL_CTX* serverContext() const { return context_.get(); }

 private:
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context_;
  std::string path_;
};

}  // namespace quorrin::standin
