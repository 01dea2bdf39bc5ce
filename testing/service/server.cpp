#include "testing/service/server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include "testing/service/c_calls.h"
#include "testing/service/http_stream.h"

namespace quorrin::standin {
namespace {

/// Gives the port that the system chose.
int listenOnLoopback(int socket) {
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  const int on = 1;  // Accepted sockets inherit the option.
  require(setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 &&
              bind(socket, generic, size) == 0 && listen(socket, SOMAXCONN) == 0 &&
              getsockname(socket, generic, &size) == 0,
          "listen on loopback");
  return ntohs(address.sin_port);
}

/// For this thread and those it starts. No SIGPIPE ends the process, and nothing interrupts a read.
void blockSignals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void waitUntilClosed(int socket) {
  pollfd closing{.fd = socket, .events = POLLRDHUP};
  poll(&closing, 1, -1);
}

/// Both leave together when the socket is shut down, so a client that has the response has the goodbye too.
void sendWithGoodbye(int socket, BIO* stream, std::string_view response) {
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
  send(stream, response);
  BIO_ssl_shutdown(stream);
}

/// Until the client leaves.
void sendEndlessBody(BIO* stream) {
  constexpr std::size_t kChunkSize = 0x10000;
  if (!send(stream,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")) {
    return;
  }
  const std::string chunk = "10000\r\n"  // its size, in hexadecimal
                            + std::string(kChunkSize, ' ') + "\r\n";
  while (send(stream, chunk)) {
  }
}

bool preventsConnecting(Fault fault) {
  return fault == Fault::refuse || fault == Fault::stallTunnel || fault == Fault::stallHandshake;
}

}  // namespace

Server::Server(Service& service, Issuer issuer)
    : service_(service),
      certificate_(issuer),
      listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      proxyUrl_("http://127.0.0.1:" + std::to_string(listenOnLoopback(listener_))) {
  acceptor_ = std::thread(&Server::acceptConnections, this);
}

Server::~Server() {
  // Shutting a socket down wakes the thread that is blocked on it.
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  close(listener_);
  for (auto& connection : connections_) {
    shutdown(connection.socket, SHUT_RDWR);
    connection.thread.join();
    close(connection.socket);
  }
}

void Server::setFault(std::string_view host, Fault fault, std::string path) {
  const std::lock_guard lock(mutex_);
  auto& state = hosts_[std::string(host)];
  state.fault = fault;
  state.faultyPath = std::move(path);
  for (const auto& connection : connections_) {
    if (preventsConnecting(fault) && connection.host == host) shutdown(connection.socket, SHUT_RDWR);
  }
}

int Server::tunnels(std::string_view host) const { return stateOf(host).tunnels; }

int Server::handshakes(std::string_view host) const { return stateOf(host).handshakes; }

Server::Host Server::stateOf(std::string_view host) const {
  const std::lock_guard lock(mutex_);
  const auto found = hosts_.find(std::string(host));
  return found == hosts_.end() ? Host() : found->second;
}

void Server::acceptConnections() {
  blockSignals();
  while (true) {
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0 && errno == ECONNABORTED) continue;
    if (socket < 0) return;

    forgetFinishedConnections();
    const std::lock_guard lock(mutex_);
    auto& connection = connections_.emplace_back(Connection{socket});
    connection.thread = std::thread([this, &connection] {
      serve(connection);
      shutdown(connection.socket, SHUT_RDWR);
      const std::lock_guard finishing(mutex_);
      connection.finished = true;
    });
  }
}

void Server::forgetFinishedConnections() {
  const std::lock_guard lock(mutex_);
  connections_.remove_if([](Connection& connection) {
    if (!connection.finished) return false;
    connection.thread.join();
    close(connection.socket);
    return true;
  });
}

void Server::serve(Connection& connection) {
  if (!openTunnel(connection)) return;

  const auto stream = own(BIO_new_ssl(certificate_.serverContext(), /*client=*/0), BIO_free_all);
  BIO_push(stream.get(), BIO_new_socket(connection.socket, BIO_NOCLOSE));
  if (BIO_do_handshake(stream.get()) != 1) return;
  {
    const std::lock_guard lock(mutex_);
    ++hosts_[connection.host].handshakes;
  }
  while (answerNextRequest(connection, stream.get())) {
  }
  // Before the stream is freed, which would say goodbye in TLS: a dropped connection just ends.
  shutdown(connection.socket, SHUT_RDWR);
}

bool Server::openTunnel(Connection& connection) {
  const auto stream = own(BIO_new_socket(connection.socket, BIO_NOCLOSE), BIO_free);
  const auto request = readRequest(stream.get());
  if (!request) return false;

  auto fault = Fault::refuse;
  if (request->method == "CONNECT") {
    const std::lock_guard lock(mutex_);
    connection.host = request->path.substr(0, request->path.rfind(':'));
    auto& host = hosts_[connection.host];
    ++host.tunnels;
    fault = host.fault;
  }
  if (fault == Fault::refuse) {
    send(stream.get(), wireForm(*request, {502}));
    return false;
  }
  if (fault != Fault::stallTunnel) send(stream.get(), "HTTP/1.1 200 OK\r\n\r\n");
  if (preventsConnecting(fault)) waitUntilClosed(connection.socket);
  return !preventsConnecting(fault);
}

bool Server::answerNextRequest(const Connection& connection, BIO* stream) {
  auto request = readRequest(stream);
  if (!request) return false;
  request->host = connection.host;

  // Decided first, so that a test that has seen the arrival may already set the next fault.
  const auto host = stateOf(connection.host);
  const bool affected = host.faultyPath.empty() || host.faultyPath == request->pathWithoutQuery();
  const auto fault = affected ? host.fault : Fault::none;

  auto response = service_.handle(*request);
  if (fault == Fault::stallAnswer) waitUntilClosed(connection.socket);
  if (fault == Fault::endlessAnswer) sendEndlessBody(stream);
  if (fault == Fault::closeIdle) sendWithGoodbye(connection.socket, stream, wireForm(*request, response));
  return fault == Fault::none && send(stream, wireForm(*request, std::move(response)));
}

}  // namespace quorrin::standin
