// As much HTTP/1.1 as the SDK and a web view use: no chunked bodies, and one request at a time.
#pragma once

#include <openssl/types.h>

#include <optional>
#include <string_view>

#include "testing/service/http.h"

namespace quorrin::standin {

/// Blocks for the next request, whose `host` is left empty. Nothing once the stream has ended.
std::optional<Request> readRequest(BIO* stream);

/// The whole of a response, for one write.
std::string wireForm(const Request& request, Response response);

bool send(BIO* stream, std::string_view bytes);

}  // namespace quorrin::standin
