/*
 * Runs a scripted service in a forked child and steers it over a socket pair. The child first
 * sends its proxy URL and certificate path, which the constructor stores. After that, each `set`
 * sends a one-byte order; the child applies host faults, then scripted answers, and replies.
 * Closing the parent's end stops the child.
 */
#include "bench/endurance/service_process.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "sdk/public/build_settings.h"
#include "testing/service/server.h"

namespace quorrin {
namespace {

using namespace standin;

void sendText(int socket, const std::string& text) { send(socket, text.data(), text.size(), MSG_NOSIGNAL); }

/// Empty once the other side has gone.
std::string receiveText(int socket) {
  // The socket keeps message boundaries, so one call takes one message; anything past 4096 bytes
  // of it would be lost.
  char text[4096];
  const ssize_t size = recv(socket, text, sizeof text, 0);
  return size > 0 ? std::string(text, size) : "";
}

void setHostFaults(Server& server, Weather weather) {
  const bool apiIsDown = weather == Weather::onlyBypassAnswers || weather == Weather::nothingAnswers;
  for (const auto host : settings::kApiHosts) {
    // With `firstHostRefuses`, the front host refuses while the others fall through to the last
    // branch and get `Fault::none`.
    if (apiIsDown || (weather == Weather::firstHostRefuses && host == settings::kApiHosts.front())) {
      server.setFault(host, Fault::refuse);
    } else if (weather == Weather::endlessAnswer) {
      server.setFault(host, Fault::endlessAnswer, kTicketPath);
    } else if (weather == Weather::ticketStalls && host.starts_with(settings::kGlobalHostPrefix)) {
      server.setFault(host, Fault::stallAnswer, kTicketPath);
    } else {
      server.setFault(host, weather == Weather::verifyIsDropped ? Fault::drop : Fault::none, kVerifyPath);
    }
  }
  for (const auto url : settings::kBypassServers) {
    server.setFault(url.substr(url.rfind('/') + 1),
                    weather == Weather::nothingAnswers ? Fault::refuse : Fault::none);
  }
}

void scriptAnswers(Service& service, Weather weather) {
  // Scripts from the previous order must go first, or they would mix with this one's.
  service.clearScripts();
  service.configure(
      {.interaction = weather == Weather::interactive ? Interaction::atOnce : Interaction::never,
       .recording = false});

  if (weather == Weather::serverError) service.respondWith(kTicketPath, {.status = 503});
  if (weather == Weather::rateLimit) service.respondWith(kTicketPath, {.status = 429});
  if (weather == Weather::tokenRefused) {
    service.answerWith(kTicketPath, {{"code", 1}, {"error", "server_token_invalid"}});
  }
  if (weather == Weather::oversizedAnswer) {
    // A document that would read, were it not too large.
    const std::string padding(2 * kLargestAnswer, ' ');
    service.respondWith(kTicketPath, {.body = R"({"code":0,"data":{}})" + padding}, Service::kAlways);
  }
  if (weather == Weather::newPuzzle) {
    const Json puzzle{{"prefix", "again"}, {"bits", 8}};
    service.patchAnswer(kVerifyPath, {{"data", {{"status", "need_new_pow"}, {"pow_challenge", puzzle}}}});
  }
}

void serve(int socket) {
  Service service;
  Server server(service);
  sendText(socket, server.proxyUrl());
  sendText(socket, server.certificatePath());

  // `Weather::fine` travels as a zero byte, yet the string has length one, so it does not end the
  // loop.
  for (std::string order; !(order = receiveText(socket)).empty(); sendText(socket, "done")) {
    setHostFaults(server, static_cast<Weather>(order.front()));
    scriptAnswers(service, static_cast<Weather>(order.front()));
  }
}

}  // namespace

ServiceProcess::ServiceProcess() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0 || (child_ = fork()) < 0) {
    throw std::runtime_error("cannot start the service");
  }
  // The parent keeps `ends[0]` and the child `ends[1]`. Each closes the other, so that the child
  // can see the parent's end go.
  socket_ = ends[child_ == 0];
  close(ends[child_ != 0]);
  if (child_ == 0) {
    serve(socket_);
    // Skips the exit handlers and stdio buffers that the fork copied from the parent.
    _exit(0);
  }

  // Same order as the two sends in `serve`.
  hostOptions_.proxy = receiveText(socket_);
  hostOptions_.trustedCertificate = receiveText(socket_);
}

ServiceProcess::~ServiceProcess() {
  // Ends the child's blocked receive with an empty text; without it, the wait below would hang.
  shutdown(socket_, SHUT_RDWR);
  waitpid(child_, nullptr, 0);
  close(socket_);
}

void ServiceProcess::set(Weather weather) {
  sendText(socket_, {static_cast<char>(weather)});
  // Waits for "done", so the new weather is in place on return.
  receiveText(socket_);
}

}  // namespace quorrin
