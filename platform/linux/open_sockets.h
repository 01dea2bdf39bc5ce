#pragma once

#include <curl/curl.h>

#include <set>

namespace quorrin {

/// The sockets under libcurl's connections, which it does not show while it uses them. For one thread.
class OpenSockets {
 public:
  /// No child process inherits it.
  curl_socket_t open(const curl_sockaddr& address);
  int close(curl_socket_t socket);

  /// Whether the peer of the connection from `localPort` has closed it, or sent bytes that nobody has read.
  bool hasInput(int localPort) const;

 private:
  std::set<curl_socket_t> sockets_;
};

}  // namespace quorrin
