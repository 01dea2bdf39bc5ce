#include "sdk/device/device_state.h"

#include "sdk/support/json.h"

namespace quorrin {
namespace {

template <class State, class Visit>
void forEachField(State& state, Visit visit) {
  visit("tag", state.tag);
  visit("created", state.created);
  visit("did", state.did);
  visit("pendingTag", state.pendingTag);
  visit("pendingCreated", state.pendingCreated);
}

void read(JsonView value, std::optional<std::string>& field) { field = value.text(); }
void read(JsonView value, std::optional<double>& field) { field = value.number(); }

}  // namespace

DeviceState DeviceState::decode(std::string_view text) {
  const auto json = jsonDictionary(text);
  DeviceState state;
  bool isSound = true;
  forEachField(state, [&](const char* key, auto& field) {
    const JsonView value = JsonView(json)[key];
    read(value, field);
    if (!field && value && !value->is_null()) isSound = false;
  });
  return isSound ? state : DeviceState();
}

std::optional<std::string> DeviceState::encode() const {
  Json json = Json::object();
  forEachField(*this, [&](const char* key, const auto& field) {
    if (field) json[key] = *field;
  });
  return writeJson(json);
}

}  // namespace quorrin
