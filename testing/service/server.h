#pragma once

#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "testing/service/certificate.h"
#include "testing/service/service.h"

namespace quorrin::standin {

/// How a host misbehaves. A stall lasts until the client gives up.
enum class Fault {
  none,
  refuse,          ///< The proxy refuses the tunnel.
  stallTunnel,     ///< The proxy does not answer the CONNECT.
  stallHandshake,  ///< The tunnel opens, and TLS gets no answer.
  stallAnswer,     ///< The service handles the request, and no response follows.
  closeIdle,       ///< The response is sent, and then the connection is closed with a goodbye in TLS.
  drop,            ///< The service handles the request, and the connection closes without a response.
  endlessAnswer,   ///< The service handles the request, and the response's body, in chunks, never ends.
};

/// Puts a `Service` on the network: a CONNECT proxy on a free loopback port, whose every tunnel, for
/// whatever host, ends here in TLS. Connections are kept for as long as the client likes. Safe to use from
/// any thread.
class Server {
 public:
  /// Listens from now on. `service` must outlive it.
  explicit Server(Service& service, Issuer issuer = Issuer::itself);
  /// Returns promptly, whatever the connections are doing.
  ~Server();

  const std::string& proxyUrl() const { return proxyUrl_; }
  /// A PEM file for clients to trust. It vouches for this build's hosts and no others.
  const std::string& certificatePath() const { return certificate_.path(); }

  /// Holds until another is set for the host. A fault in connecting also closes the host's open
  /// connections; one in answering can be confined to a `path`.
  void setFault(std::string_view host, Fault fault, std::string path = {});

  /// How many connections were asked for, and how many of them got through TLS.
  int tunnels(std::string_view host) const;
  int handshakes(std::string_view host) const;

 private:
  struct Host {
    Fault fault = Fault::none;
    std::string faultyPath;
    int tunnels = 0;
    int handshakes = 0;
  };

  struct Connection {
    int socket;
    std::string host;
    bool finished = false;
    std::thread thread;
  };

  void acceptConnections();
  void forgetFinishedConnections();
  void serve(Connection& connection);
  bool openTunnel(Connection& connection);
  bool answerNextRequest(const Connection& connection, BIO* stream);
  Host stateOf(std::string_view host) const;

  Service& service_;
  Certificate certificate_;
  int listener_;
  std::string proxyUrl_;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::map<std::string, Host> hosts_;
  std::list<Connection> connections_;
};

}  // namespace quorrin::standin
