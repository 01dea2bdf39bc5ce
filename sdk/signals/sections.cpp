#include "sdk/signals/sections.h"

#include <quorrin/config.h>

#include <algorithm>

#include "sdk/device/app_attest.h"
#include "sdk/signals/address_class.h"
#include "sdk/signals/network_signals.h"
#include "sdk/signals/proxy_flags.h"
#include "sdk/signals/readers.h"
#include "sdk/signals/touch_sink.h"
#include "sdk/signals/values.h"

namespace quorrin {
namespace {

using Pass = SignalPass;
using enum SignalKey::Rule;

/// A key that the service knows, for an integrity probe that this SDK does not have.
Json noProbe(Pass& /*pass*/) { return {}; }

template <class T>
Json positive(std::optional<T> count) {
  return count > T{0} ? Json(*count) : Json();
}

Json thermalState(Pass& pass) {
  const auto state = pass.facts.thermalState();
  return state ? Json(static_cast<int>(*state)) : Json();
}

template <auto Field>
Json ofScreen(Pass& pass) {
  return pass.screen ? orNull(std::optional((*pass.screen).*Field)) : Json();
}

template <auto Field>
Json pixels(Pass& pass) {
  return pass.screen ? orNull(truncatedInteger((*pass.screen).*Field)) : Json();
}

template <auto Probe>
Json probed(Pass& pass) {
  return orNull((pass.probes.*Probe).cached());
}

Json locale(Pass& pass) {
  const auto languages = pass.host.preferredLanguages();
  return languages.empty() ? Json() : orNull(languages.front());
}

Json proxy(Pass& pass) {
  const auto& settings = pass.proxySettings();
  return {{"host_set", settings ? Json((proxyFlags(settings) & kProxyHostFlag) != 0) : Json()},
          {"env_set", noProbe(pass)}};
}

Json touch(Pass& pass) {
  const auto summary = pass.touches.snapshot();
  if (!summary) return {};
  return {{"count", summary->count},
          {"types", summary->typeBits},
          {"max_force", orNull(summary->maxForce)},
          {"max_radius", orNull(summary->maxRadius)}};
}

template <auto Describe>
Json ofInterfaces(Pass& pass) {
  return pass.interfaces() ? Json(Describe(*pass.interfaces())) : Json();
}

Json localIpHash(Interfaces interfaces) { return orNull(shortHash(localIp(interfaces))); }
Json localIpClass(Interfaces interfaces) { return addressClass(localIp(interfaces)); }

Json transport(Pass& pass) {
  const auto path = pass.probes.path();
  if (!path) return {};
  return transports(*path, pass.interfaces() ? Interfaces(*pass.interfaces()) : Interfaces());
}

template <auto Field>
Json ofPath(Pass& pass) {
  const auto path = pass.probes.path();
  return path ? orNull(std::optional((*path).*Field)) : Json();
}

Json scopedInterfaceNames(Pass& pass) {
  if (!pass.proxySettings()) return {};
  auto names = pass.proxySettings()->scopedInterfaces;
  std::ranges::sort(names);
  return names;
}

Battery battery(Pass& pass) { return pass.probes.battery.cached().value_or(Battery{}); }

Json isCharging(Pass& pass) {
  const auto state = battery(pass).state;
  return state == Battery::State::unknown ? Json() : Json(state != Battery::State::unplugged);
}

Json powerSource(Pass& pass) {
  return battery(pass).state == Battery::State::unplugged ? Json("none") : Json();
}

Json attest(Pass& pass) {
  return {{"supported", pass.appAttest.isSupported()}, {"attested", pass.appAttest.didAttest()}};
}

constexpr SignalKey kKeys[] = {
    {"device.platform", [](Pass&) { return Json(QuorrinConfig::platform); }},
    {"device.arch", [](Pass&) { return Json(kSignalsArch); }},
    {"device.manufacturer", [](Pass&) { return Json(kSignalsManufacturer); }},
    {"device.simulator", [](Pass&) { return Json(true); }},
    {"device.model", [](Pass& pass) { return orNull(pass.hardware().model); }},
    {"device.model_id", [](Pass& pass) { return orNull(modelIdentifier(pass.host)); }},
    {"device.cpu_model", [](Pass& pass) { return orNull(pass.hardware().processor); }},
    {"device.cpu_cores", [](Pass& pass) { return positive(pass.hardware().processorCount); }},
    {"device.mem_bytes", [](Pass& pass) { return positive(pass.hardware().memoryBytes); }},
    {"device.gpu_model", [](Pass& pass) { return orNull(pass.facts.gpuName()); }},
    {"device.os_version", [](Pass& pass) { return orNull(osVersionString(pass.host.system().version)); }},
    {"device.os_build", noProbe, onlyWhenKnown},
    {"device.hostname_hash", [](Pass& pass) { return orNull(shortHash(pass.facts.hostName())); }},
    {"device.username_hash", [](Pass& pass) { return orNull(shortHash(userName(pass.host))); }},
    {"device.thermal_state", thermalState, onlyWhenKnown | live},

    {"screen.width", pixels<&Screen::nativeWidth>, needsScreen},
    {"screen.height", pixels<&Screen::nativeHeight>, needsScreen},
    {"screen.native_scale", ofScreen<&Screen::nativeScale>, needsScreen},
    {"screen.dpr", ofScreen<&Screen::scale>, needsScreen},
    {"screen.count", ofScreen<&Screen::count>, needsScreen},
    {"screen.captured", ofScreen<&Screen::isCaptured>, needsScreen},
    {"screen.refresh_rate", probed<&Probes::refreshRate>, onlyWhenKnown | live},

    {"env.tz", [](Pass& pass) { return orNull(pass.facts.timeZone()); }},
    {"env.locale", locale},
    {"env.proxy", proxy},
    {"env.call_active", [](Pass& pass) { return orNull(pass.probes.calls.active()); }},
    {"env.ios_app_on_mac", [](Pass& pass) { return Json(pass.facts.isPhoneAppOnDesktop()); }},
    {"env.touch", touch, onlyWhenKnown},
    {"env.a11y_flags", probed<&Probes::a11yFlags>, onlyWhenKnown | live},
    {"env.keyguard_secure", probed<&Probes::keyguard>, onlyWhenKnown | live},
    {"env.volume_pct", probed<&Probes::volume>, onlyWhenKnown | live},
    {"env.path_hits", noProbe},
    {"env.sbx_write", noProbe},
    {"env.rootless_hits", noProbe},
    {"env.symlink_hits", noProbe},
    {"env.dyld_env_hits", noProbe},
    {"env.p_traced", noProbe},
    {"env.lib_hits", noProbe},
    {"env.port_hits", noProbe},
    {"env.xct_hits", noProbe},
    {"env.hook_hits", noProbe},
    {"env.text_hash", noProbe},

    {"net.vpn", ofInterfaces<hasVpnInterface>},
    {"net.ipsec_ifaces", ofInterfaces<ipsecInterfaceCount>},
    {.id = "net.local_ip", .read = ofInterfaces<localIpHash>, .ownName = "local_ip_hash"},
    {.id = "net.local_ip", .read = ofInterfaces<localIpClass>, .ownName = "local_ip_class"},
    {"net.local_ips", ofInterfaces<localAddresses>},
    {"net.mac_addresses", ofInterfaces<macAddresses>},
    {.id = "net.mac_addresses", .read = ofInterfaces<macHashes>, .ownName = "mac_hashes"},
    {"net.nics", ofInterfaces<nicsSummary>},
    {"net.transport", transport, onlyWhenKnown},
    {"net.metered", ofPath<&NetworkPath::expensive>, onlyWhenKnown},
    {"net.constrained", ofPath<&NetworkPath::constrained>, onlyWhenKnown},
    {"net.scoped_ifaces", scopedInterfaceNames},

    {"battery.level", [](Pass& pass) { return orNull(percent(battery(pass).level)); }, live},
    {"battery.charging", isCharging, live},
    {"battery.source", powerSource, live},

    {"app.id", [](Pass& pass) { return orNull(pass.host.app().id); }},
    {"app.version", [](Pass& pass) { return orNull(pass.host.app().version); }},
    {"app.build", [](Pass& pass) { return orNull(pass.host.app().build); }},
    {"app.first_launch_ts", [](Pass& pass) { return Json(pass.probes.firstLaunchTimestamp()); }},
    {"app.receipt", [](Pass& pass) { return Json(receiptKind(pass.facts.storeReceipt())); }},
    {"app.provision", noProbe},
    {"app.attest", attest},
};

}  // namespace

std::span<const SignalKey> signalKeys() { return kKeys; }

}  // namespace quorrin
