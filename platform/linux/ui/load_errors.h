#pragma once

#include <gio/gio.h>

#include "platform/transport_error.h"

namespace quorrin {

/// Why a page did not load, in the SDK's terms.
TransportError loadError(const GError& error);
TransportError certificateError(GTlsCertificateFlags faults);

}  // namespace quorrin
