#include "sdk/signals/proxy_flags.h"

#include <algorithm>

#include "sdk/signals/network_signals.h"
#include "sdk/support/text.h"

namespace quorrin {

std::uint32_t proxyFlags(const std::optional<ProxySettings>& settings) {
  if (!settings) return 0;
  std::uint32_t flags = std::ranges::any_of(settings->scopedInterfaces, isVpnName) ? kScopedVpnFlag : 0;
  for (const auto* proxy :
       {&settings->http, &settings->https, &settings->socks, &settings->autoConfiguration}) {
    if (proxy->isEnabled && !trimBlanks(proxy->host).empty()) flags |= kProxyHostFlag;
  }
  return flags;
}

}  // namespace quorrin
