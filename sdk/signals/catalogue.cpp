#include "sdk/signals/catalogue.h"

namespace quorrin {
namespace {

constexpr WordSet kIosMust{"device.platform",
                           "device.os_version",
                           "device.model",
                           "device.manufacturer",
                           "device.model_id",
                           "device.arch",
                           "device.cpu_cores",
                           "device.mem_bytes",
                           "device.cpu_model",
                           "device.hostname_hash",
                           "device.username_hash",
                           "device.simulator",
                           "screen.width",
                           "screen.height",
                           "screen.native_scale",
                           "screen.dpr",
                           "screen.count",
                           "screen.info",
                           "screen.captured",
                           "env.sbx_write",
                           "env.p_traced",
                           "env.dyld_env_hits",
                           "env.proxy",
                           "env.tz",
                           "env.locale",
                           "env.call_active",
                           "env.ios_app_on_mac",
                           "env.keyguard_secure",
                           "net.transport",
                           "net.vpn",
                           "net.scoped_ifaces",
                           "net.ipsec_ifaces",
                           "net.metered",
                           "net.constrained",
                           "battery.level",
                           "battery.charging",
                           "battery.source",
                           "app.id",
                           "app.version",
                           "app.build",
                           "app.first_launch_ts",
                           "app.receipt"};

constexpr WordSet kIosBest{"device.gpu_model",
                           "device.os_build",
                           "device.thermal_state",
                           "screen.refresh_rate",
                           "env.path_hits",
                           "env.rootless_hits",
                           "env.symlink_hits",
                           "env.lib_hits",
                           "env.port_hits",
                           "env.xct_hits",
                           "env.hook_hits",
                           "env.text_hash",
                           "env.touch",
                           "env.a11y_flags",
                           "env.volume_pct",
                           "net.local_ip",
                           "net.local_ips",
                           "net.mac_addresses",
                           "net.nics",
                           "app.provision",
                           "app.attest"};

/// Where the desktop catalogue differs. The ids that it shares have the tiers above; the rest of its own
/// are in the must tier, like any id that no catalogue knows.
constexpr WordSet kDesktopBest{"device.storage_bytes",
                               "device.storage_free_bytes",
                               "device.machine_id",
                               "device.disk_serial",
                               "env.dmi",
                               "env.evt_other_pid",
                               "env.idle_s",
                               "env.tool_hits",
                               "net.ssid",
                               "app.code_sign"};

}  // namespace

bool isInIosCatalogue(std::string_view id) { return kIosMust.contains(id) || kIosBest.contains(id); }

Tier defaultTier(std::string_view id) {
  return kIosBest.contains(id) || kDesktopBest.contains(id) ? Tier::best : Tier::must;
}

}  // namespace quorrin
