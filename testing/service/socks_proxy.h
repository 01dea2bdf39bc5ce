#pragma once

#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorrin::standin {

/// A SOCKS 5 proxy on a free loopback port, without authentication, in front of a `Server`: each
/// connection that a client asks for goes on through one of the server's tunnels, to the host that the
/// client named. Safe to use from any thread.
class SocksProxy {
 public:
  enum class Names {
    accepted,
    /// As a proxy that resolves nothing itself: a client must name an address.
    refused,
  };

  /// Listens from now on, and passes connections to the server whose proxy is at `serverProxyUrl`.
  explicit SocksProxy(const std::string& serverProxyUrl, Names names = Names::accepted);
  /// Returns promptly, whatever the connections are doing.
  ~SocksProxy();

  /// "socks5://127.0.0.1:" and the port.
  const std::string& url() const { return url_; }
  /// Where each connection was asked to go, in order, as the client said it: "name:port", or an address and
  /// a port.
  std::vector<std::string> destinations() const;

 private:
  struct Connection {
    int socket;
    int onward = -1;
    std::thread thread;
  };

  void acceptConnections();
  void serve(Connection& connection);

  const int serverPort_;
  const Names names_;
  int listener_;
  std::string url_;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::vector<std::string> destinations_;
  std::list<Connection> connections_;
};

}  // namespace quorrin::standin
