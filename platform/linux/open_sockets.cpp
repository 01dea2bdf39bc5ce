/*
 * Records the sockets it opens, so that a local port is enough to ask whether input waits on one.
 * They must be closed through the same object, or the set keeps stale numbers.
 */
#include "platform/linux/open_sockets.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/thread.h"

namespace quorrin {
namespace {

bool isReadable(int socket) {
  pollfd input{.fd = socket, .events = POLLIN};
  // The zero timeout never waits. A hang-up or an error counts too, since poll reports them
  // unasked.
  return poll(&input, 1, 0) > 0;
}

int localPortOf(int socket) {
  sockaddr_in6 address{};  // an IPv4 address has its port in the same place
  socklen_t size = sizeof address;
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin6_port);
}

}  // namespace

curl_socket_t OpenSockets::open(const curl_sockaddr& address) {
  const curl_socket_t opened = socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
  if (opened != CURL_SOCKET_BAD) runGuarded([&] { sockets_.insert(opened); });
  return opened;
}

int OpenSockets::close(curl_socket_t socket) {
  // Forgotten before the close, because the system may reuse the number at once.
  sockets_.erase(socket);
  return ::close(socket);
}

bool OpenSockets::hasInput(int localPort) const {
  return std::ranges::any_of(
      sockets_, [&](int socket) { return isReadable(socket) && localPortOf(socket) == localPort; });
}

}  // namespace quorrin
