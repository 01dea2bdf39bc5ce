#pragma once

#include <fmt/core.h>

#include <string>

#include "platform/transport_error.h"

namespace quorrin {

/// The text of whatever `call` throws, or "no error". A transport error is given by its code.
template <class Call>
std::string errorOf(Call call) {
  try {
    call();
  } catch (const TransportError& error) {
    return fmt::format("transport {}", static_cast<int>(error.code()));
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace quorrin
