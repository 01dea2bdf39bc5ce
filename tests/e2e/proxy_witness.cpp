#include "tests/e2e/proxy_witness.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>

#include <array>
#include <mutex>
#include <string_view>

#include "sdk/public/build_settings.h"

namespace quorrin {
namespace {

struct Lookups {
  std::mutex mutex;
  std::vector<std::string> names;
};

Lookups& lookups() {
  static auto& instance = *new Lookups;
  return instance;
}

bool isAddressOrLocal(const char* node) {
  std::array<unsigned char, sizeof(in6_addr)> address{};
  return std::string_view(node) == "localhost" || inet_pton(AF_INET, node, address.data()) == 1 ||
         inet_pton(AF_INET6, node, address.data()) == 1;
}

}  // namespace

std::vector<std::string> nameLookups() {
  const std::lock_guard lock(lookups().mutex);
  return lookups().names;
}

int tunnelsToTheService(const standin::Server& server) {
  int tunnels = 0;
  for (const auto host : settings::kApiHosts) tunnels += server.tunnels(host);
  for (const auto url : settings::kBypassServers) tunnels += server.tunnels(url.substr(url.find("://") + 3));
  return tunnels;
}

}  // namespace quorrin

/// This program's resolver, also for the libraries that it loads.
extern "C" [[gnu::visibility("default")]] int getaddrinfo(const char* node, const char* service,
                                                          const addrinfo* hints, addrinfo** found) {
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto system = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (!node || quorrin::isAddressOrLocal(node)) return system(node, service, hints, found);
  const std::lock_guard lock(quorrin::lookups().mutex);
  quorrin::lookups().names.emplace_back(node);
  return EAI_NONAME;
}
