// A number closed a second time, after the kernel has given it to a new socket of the SDK's on another
// thread: the connection then fails in ways that nothing but the thread sanitizer points at. Run with the
// project's suppressions, which must leave it reported.

#include <curl/curl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/linux/open_sockets.h"

int main() {
  const int stale = dup(STDERR_FILENO);
  close(stale);

  quorrin::OpenSockets sockets;
  curl_socket_t made = CURL_SOCKET_BAD;
  // Relaxed, so that the sanitizer sees nothing that orders the socket's making before the second close.
  std::atomic<bool> opened = false;
  std::thread connecting([&] {
    const curl_sockaddr address{.family = AF_INET6, .socktype = SOCK_STREAM, .protocol = IPPROTO_TCP};
    made = sockets.open(address);
    opened.store(true, std::memory_order_relaxed);
  });
  while (!opened.load(std::memory_order_relaxed)) std::this_thread::yield();
  close(stale);
  connecting.join();

  if (made != stale) {
    std::fprintf(stderr, "The socket took %d, not the stale %d\n", made, stale);
    return 1;
  }
  return 0;
}
