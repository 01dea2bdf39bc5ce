#include <quorrin/native.h>

#include <string_view>

namespace {

// The marker lets a tool read the id from the binary without loading it. No code reads the marker, so
// `used` keeps the optimiser from trimming it.
[[gnu::used]] constexpr char kMarkedId[] = "VXBUILDID:" QUORRIN_BUILD_ID;
constexpr auto kId = std::string_view(kMarkedId).substr(std::string_view(kMarkedId).find(':') + 1);

static_assert(kId.size() == 32 && kId.find_first_not_of("0123456789abcdef") == std::string_view::npos,
              "QUORRIN_BUILD_ID must be 32 lowercase hex digits");

}  // namespace

const char* quorrin_get_build_id() { return kId.data(); }
