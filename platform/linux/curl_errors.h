#pragma once

#include <curl/curl.h>

#include "platform/transport_error.h"

namespace quorrin {

/// What it means that `transfer` ended with `result` before it could send its request.
TransportError::Code codeBeforeSending(CURL* transfer, CURLcode result);

/// What it means that a transfer ended with `result` while its request was out. Never one of the codes
/// that say that no connection was made.
TransportError::Code codeAfterSending(CURLcode result);

}  // namespace quorrin
