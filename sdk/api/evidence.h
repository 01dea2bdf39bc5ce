#pragma once

#include <optional>
#include <string>

#include "sdk/api/services.h"
#include "sdk/device/integrity_report.h"

// What the device says for itself in native verify and in the integrity submission. Each part starts at
// once, and keeps to a time limit of its own.

namespace quorrin {

Promise<std::optional<Json>> collectIntegrityReport(const ApiServices& services, const Json& integ,
                                                    IntegrityReporter reporter);

/// Empty unless the collect plan allows attestation.
Promise<QuorrinAttestObjects> collectAttestObjects(const ApiServices& services, const Json& integ,
                                                   const std::string& fallbackChallenge);

Promise<std::optional<DeviceSignature>> collectDeviceProof(const ApiServices& services,
                                                           const std::string& ticketId);

void attachAttestObjects(const QuorrinAttestObjects& objects, Json& report);
void attachDeviceSignature(const std::optional<DeviceSignature>& signature, Json& body);

/// The names of a report's members in ascending order, joined by commas.
std::string keyList(const Json& report);

}  // namespace quorrin
