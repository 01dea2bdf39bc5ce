#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorrin::native {

/// What the system says about the hardware; 0 where it does not answer.
struct Machine {
  uint64_t logicalCpus = 0;
  uint64_t memoryBytes = 0;
};

/// The text of `quorrin_collect_mobile_info` for a given machine.
std::optional<std::string> mobile_info_json(std::string_view input, Machine machine);

}  // namespace quorrin::native
