#include "testing/service/socks_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>

#include "testing/service/c_calls.h"

namespace quorrin::standin {
namespace {

constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kNoAuthentication = 0;
constexpr std::uint8_t kConnect = 1;
constexpr std::uint8_t kIpv4 = 1;
constexpr std::uint8_t kName = 3;
constexpr std::uint8_t kIpv6 = 4;
constexpr std::uint8_t kSucceeded = 0;
constexpr std::uint8_t kHostUnreachable = 4;
constexpr std::uint8_t kAddressTypeNotSupported = 8;

/// Gives the port that the system chose.
int listenOnLoopback(int socket) {
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  require(bind(socket, generic, size) == 0 && listen(socket, SOMAXCONN) == 0 &&
              getsockname(socket, generic, &size) == 0,
          "listen on loopback");
  return ntohs(address.sin_port);
}

bool readAll(int socket, void* bytes, std::size_t count) {
  auto* at = static_cast<char*>(bytes);
  while (count > 0) {
    const ssize_t got = recv(socket, at, count, 0);
    if (got <= 0) return false;
    at += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

bool sendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

/// A reply with an address of zeros, which clients do not look at.
bool reply(int socket, std::uint8_t status) {
  const std::array<char, 10> bytes = {kVersion, static_cast<char>(status), 0, kIpv4};
  return sendAll(socket, {bytes.data(), bytes.size()});
}

/// The destination of a CONNECT request, as "host:port", after the greeting. Nothing for anything else.
std::optional<std::pair<std::string, std::uint8_t>> readDestination(int socket) {
  std::array<std::uint8_t, 2> greeting{};
  std::array<std::uint8_t, 255> methods{};
  if (!readAll(socket, greeting.data(), 2) || greeting[0] != kVersion ||
      !readAll(socket, methods.data(), greeting[1])) {
    return std::nullopt;
  }
  const std::array<char, 2> choice = {kVersion, kNoAuthentication};
  if (!sendAll(socket, {choice.data(), choice.size()})) return std::nullopt;

  std::array<std::uint8_t, 4> request{};
  if (!readAll(socket, request.data(), 4) || request[0] != kVersion || request[1] != kConnect) {
    return std::nullopt;
  }
  std::string host;
  if (request[3] == kName) {
    std::uint8_t size = 0;
    host.resize(readAll(socket, &size, 1) ? size : 0);
    if (host.empty() || !readAll(socket, host.data(), size)) return std::nullopt;
  } else if (request[3] == kIpv4 || request[3] == kIpv6) {
    std::array<std::uint8_t, 16> address{};
    const int family = request[3] == kIpv4 ? AF_INET : AF_INET6;
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (!readAll(socket, address.data(), family == AF_INET ? 4 : 16) ||
        !inet_ntop(family, address.data(), text.data(), text.size())) {
      return std::nullopt;
    }
    host = family == AF_INET ? text.data() : "[" + std::string(text.data()) + "]";
  } else {
    return std::nullopt;
  }
  std::array<std::uint8_t, 2> port{};
  if (!readAll(socket, port.data(), 2)) return std::nullopt;
  return std::pair(host + ":" + std::to_string(port[0] << 8 | port[1]), request[3]);
}

/// A connection to the server's proxy, through a tunnel that it has opened to `destination`, or -1.
int tunnelTo(int serverPort, const std::string& destination) {
  const int onward = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{
      .sin_family = AF_INET, .sin_port = htons(serverPort), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  if (connect(onward, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      !sendAll(onward, "CONNECT " + destination + " HTTP/1.1\r\nHost: " + destination + "\r\n\r\n")) {
    close(onward);
    return -1;
  }
  std::string answer;
  char c = 0;
  while (!answer.ends_with("\r\n\r\n") && readAll(onward, &c, 1)) answer += c;
  if (!answer.starts_with("HTTP/1.1 200")) {
    close(onward);
    return -1;
  }
  return onward;
}

/// Until either side closes.
void relay(int one, int other) {
  std::array<pollfd, 2> sides = {pollfd{.fd = one, .events = POLLIN}, pollfd{.fd = other, .events = POLLIN}};
  std::array<char, 16384> bytes{};
  while (poll(sides.data(), sides.size(), -1) > 0) {
    for (std::size_t i = 0; i < 2; ++i) {
      if (sides[i].revents == 0) continue;
      const ssize_t got = recv(sides[i].fd, bytes.data(), bytes.size(), 0);
      if (got <= 0 || !sendAll(sides[1 - i].fd, {bytes.data(), static_cast<std::size_t>(got)})) return;
    }
  }
}

}  // namespace

SocksProxy::SocksProxy(const std::string& serverProxyUrl, Names names)
    : serverPort_(std::stoi(serverProxyUrl.substr(serverProxyUrl.rfind(':') + 1))),
      names_(names),
      listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      url_("socks5://127.0.0.1:" + std::to_string(listenOnLoopback(listener_))) {
  acceptor_ = std::thread(&SocksProxy::acceptConnections, this);
}

SocksProxy::~SocksProxy() {
  // Shutting a socket down wakes the thread that is blocked on it.
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  close(listener_);
  for (auto& connection : connections_) {
    {
      const std::lock_guard lock(mutex_);
      shutdown(connection.socket, SHUT_RDWR);
      if (connection.onward >= 0) shutdown(connection.onward, SHUT_RDWR);
    }
    connection.thread.join();
    close(connection.socket);
    if (connection.onward >= 0) close(connection.onward);
  }
}

std::vector<std::string> SocksProxy::destinations() const {
  const std::lock_guard lock(mutex_);
  return destinations_;
}

void SocksProxy::acceptConnections() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  while (true) {
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0 && errno == ECONNABORTED) continue;
    if (socket < 0) return;
    const std::lock_guard lock(mutex_);
    auto& connection = connections_.emplace_back(Connection{socket});
    connection.thread = std::thread([this, &connection] {
      serve(connection);
      shutdown(connection.socket, SHUT_RDWR);
    });
  }
}

void SocksProxy::serve(Connection& connection) {
  const auto destination = readDestination(connection.socket);
  if (!destination) return;
  {
    const std::lock_guard lock(mutex_);
    destinations_.push_back(destination->first);
  }
  if (names_ == Names::refused && destination->second == kName) {
    reply(connection.socket, kAddressTypeNotSupported);
    return;
  }
  const int onward = tunnelTo(serverPort_, destination->first);
  if (onward < 0) {
    reply(connection.socket, kHostUnreachable);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    connection.onward = onward;
  }
  if (reply(connection.socket, kSucceeded)) relay(connection.socket, onward);
  shutdown(onward, SHUT_RDWR);
}

}  // namespace quorrin::standin
