#include "testing/service/service.h"

#include <openssl/err.h>

#include <algorithm>

#include "sdk/public/build_settings.h"

namespace quorrin::standin {
namespace {

/// An app may name bypass servers of its own, so every host that is nothing else is one.
enum class HostKind { api, staticContent, bypass };

HostKind kindOf(std::string_view host) {
  if (std::ranges::count(settings::kApiHosts, host) > 0) return HostKind::api;
  if (std::ranges::count(settings::kStaticHosts, host) > 0) return HostKind::staticContent;
  return HostKind::bypass;
}

Response responseWith(const Json& document, ByteView key) {
  if (key.empty()) return {200, {{"Content-Type", "application/json"}}, document.dump()};
  return {200,
          {{"Content-Type", "application/octet-stream"}, {"X-Captcha-Enc", "1"}},
          seal(document.dump(), key)};
}

}  // namespace

Service::Service(Settings settings) : settings_(std::move(settings)) {}

void Service::configure(Settings settings) {
  const std::lock_guard lock(mutex_);
  settings_ = std::move(settings);
}

Response Service::handle(const Request& request) {
  const std::lock_guard lock(mutex_);
  Call call{{request}};
  auto response = respond(call);
  if (!request.header("Origin").empty()) {
    response.headers.emplace("Access-Control-Allow-Origin",
                             "https://" + std::string(settings::kStaticHosts[0]));
  }
  if (settings_.recording) arrivals_.push_back(std::move(call));
  ERR_clear_error();  // What a bad proof left in this thread's queue would confuse its next TLS call.
  return response;
}

Response Service::respond(Call& call) {
  auto answer = answerFor(call);
  if (const auto script = takeScript(call.request.pathWithoutQuery())) {
    if (const auto* response = std::get_if<Response>(&*script)) return *response;
    if (const auto* document = std::get_if<Document>(&*script)) answer = document->content;
    if (const auto* patch = std::get_if<Patch>(&*script)) answer.merge_patch(patch->changes);
  } else if (answer.is_null()) {
    return serveFile(call.request);
  }
  call.answer = std::move(answer);
  standBy(call);
  return responseWith(call.answer, call.key);
}

Json Service::answerFor(Call& call) {
  struct Endpoint {
    HostKind host;
    const char* path;
    Json (Service::*answer)(Call&);
  };
  static constexpr Endpoint kEndpoints[] = {
      {HostKind::api, kTicketPath, &Service::createTicket},
      {HostKind::api, kVerifyPath, &Service::verify},
      {HostKind::api, kIntegrityPath, &Service::takeIntegrityReport},
      {HostKind::api, kNativeChallengePath, &Service::takeNativeChallenge},
      {HostKind::api, kSliderPath, &Service::judgeSlider},
      {HostKind::bypass, kBypassChallengePath, &Service::createBypassChallenge},
      {HostKind::bypass, kBypassVerifyPath, &Service::verifyBypass},
  };
  const auto& request = call.request;
  for (const auto& endpoint : kEndpoints) {
    if (request.method == "POST" && request.path == endpoint.path && kindOf(request.host) == endpoint.host) {
      return (this->*endpoint.answer)(call);
    }
  }
  return nullptr;
}

Response Service::serveFile(const Request& request) const {
  const auto host = kindOf(request.host);
  const auto path = request.pathWithoutQuery();
  if (path == "/") return {200};
  if (host == HostKind::api && path == kHostedPagePath) {
    return {200,
            {{"Content-Type", "text/html; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}},
            slider::hostedPage()};
  }
  if (host == HostKind::staticContent && settings_.bundle && settings_.bundle->files.contains(path)) {
    const auto* type = path.ends_with(".css") ? "text/css" : "text/javascript";
    return {200, {{"Content-Type", type}}, settings_.bundle->files.at(path)};
  }
  return {404};
}

void Service::answerWith(const std::string& path, Json document, int times) {
  addScript(path, Document{std::move(document)}, times);
}

void Service::patchAnswer(const std::string& path, Json patch, int times) {
  addScript(path, Patch{std::move(patch)}, times);
}

void Service::respondWith(const std::string& path, Response response, int times) {
  addScript(path, std::move(response), times);
}

void Service::addScript(const std::string& path, Script script, int times) {
  const std::lock_guard lock(mutex_);
  if (times > 0) scripts_[path].emplace_back(std::move(script), times);
}

std::optional<Service::Script> Service::takeScript(const std::string& path) {
  const auto found = scripts_.find(path);
  if (found == scripts_.end() || found->second.empty()) return std::nullopt;
  auto& queue = found->second;
  auto script = queue.front().first;
  if (--queue.front().second == 0) queue.pop_front();
  return script;
}

void Service::clearScripts() {
  const std::lock_guard lock(mutex_);
  scripts_.clear();
}

std::vector<Arrival> Service::arrivals(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  std::vector<Arrival> found;
  std::ranges::copy_if(arrivals_, std::back_inserter(found), [&](const Arrival& arrival) {
    return path.empty() || arrival.request.pathWithoutQuery() == path;
  });
  return found;
}

}  // namespace quorrin::standin
