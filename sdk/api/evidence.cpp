#include "sdk/api/evidence.h"

#include <utility>

namespace quorrin {
namespace {

constexpr Duration kReportLimit = 1500ms;
constexpr Duration kSignatureLimit = 200ms;

}  // namespace

Promise<std::optional<Json>> collectIntegrityReport(const ApiServices& services, const Json& integ,
                                                    IntegrityReporter reporter) {
  return report(services.runtime, integ, appInfo(services.host), kReportLimit, std::move(reporter));
}

Promise<QuorrinAttestObjects> collectAttestObjects(const ApiServices& services, const Json& integ,
                                                   const std::string& fallbackChallenge) {
  if (!services.currentPlan().allows("app.attest")) return resolved<QuorrinAttestObjects>();
  return services.appAttest.collect(attestChallenge(integ, fallbackChallenge));
}

Promise<std::optional<DeviceSignature>> collectDeviceProof(const ApiServices& services,
                                                           const std::string& ticketId) {
  return services.identity.deviceSignature(ticketId, kSignatureLimit);
}

void attachAttestObjects(const QuorrinAttestObjects& objects, Json& report) {
  if (objects.hasEvidence()) report["attest"] = objects.wireDictionary();
}

void attachDeviceSignature(const std::optional<DeviceSignature>& signature, Json& body) {
  if (signature && !signature->dsig.empty()) body.update(signature->wireDictionary());
}

std::string keyList(const Json& report) {
  std::string keys;
  for (const auto& member : report.items()) keys += (keys.empty() ? "" : ",") + member.key();
  return keys;
}

}  // namespace quorrin
