#include "sdk/device/integrity_report.h"

#include <utility>

#include "sdk/support/deadline.h"

namespace quorrin {

std::optional<std::string> silentReporter(const std::string& /*integ*/, const std::string& /*appInfo*/) {
  return std::nullopt;
}

Json appInfo(const Host& host) {
  const AppIdentity app = host.app();
  return {{"bundle", app.id}, {"ver", app.version}, {"build", app.build}};
}

Promise<std::optional<Json>> report(Runtime& runtime, const Json& integ, const Json& appInfo, Duration limit,
                                    IntegrityReporter reporter) {
  auto integText = writeJson(integ);
  auto appText = writeJson(appInfo);
  if (!integText || !appText) return resolved<std::optional<Json>>();

  auto work = [reporter = std::move(reporter), request = std::move(*integText), app = std::move(*appText)] {
    return jsonDictionary(reporter(request, app));
  };
  return withDeadline(runtime, limit, runOn(runtime.background(), std::move(work)));
}

}  // namespace quorrin
