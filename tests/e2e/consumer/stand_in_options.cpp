// Linked beside the README's example, to send it to the stand-in without changing a word of it.

#include <quorrin/linux.h>

#include <cstdlib>

namespace {

const bool kOptionsAreSet = [] {
  quorrin::QuorrinHostOptions options;
  options.trustedCertificate = std::getenv("STAND_IN_CERTIFICATE");
  return quorrin::setHostOptions(options);
}();

}  // namespace
