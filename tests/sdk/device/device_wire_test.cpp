/*
 * Checks the functions that read device data out of a ticket or a page's message and write keys
 * and replies back. The tests call them directly on literal JSON or bytes, with no fakes and no
 * shared state, so their order does not matter. Malformed input has to show up as nullopt, a
 * default member or an empty script rather than as an exception.
 */
#include "sdk/device/device_wire.h"

#include <gmock/gmock.h>

#include "sdk/support/encoding.h"

namespace quorrin::QuorrinDeviceWire {
namespace {

std::string repeated(std::string_view text, int times) {
  std::string all;
  while (times-- > 0) all += text;
  return all;
}

TEST(DeviceWireTest, ATicketsDeviceKeepsOnlyWellFormedMembers) {
  // A member that fails its check falls back to its default while the object as a whole still
  // parses. The rows pin the limits: did takes 16 to 64 hex digits, dn up to 128 characters (128
  // times é is 256 bytes and passes), and reattest takes true or a number that is not zero once
  // its fraction is cut, so 2 and -1e300 count but 0.5 does not.
  const std::pair<Json, TicketDevice> cases[] = {
      {Json::object(), {}},
      {{{"did", repeated("aF", 8)}, {"dn", "n"}, {"reattest", true}}, {repeated("aF", 8), "n", true}},
      {{{"did", repeated("0", 64)}, {"dn", repeated("é", 128)}, {"reattest", 2}},
       {repeated("0", 64), repeated("é", 128), true}},
      {{{"did", repeated("a", 15)}, {"dn", ""}, {"reattest", 0}}, {}},
      {{{"did", repeated("a", 65)}, {"dn", repeated("n", 129)}, {"reattest", "true"}}, {}},
      {{{"did", repeated("a", 31) + "g"}, {"dn", 7}, {"reattest", 0.5}}, {}},
      {{{"reattest", 18'446'744'073'709'551'615U}}, {.reattest = true}},
      {{{"reattest", -1e300}}, {.reattest = true}},
      {{{"reattest", -0.0}}, {}},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(TicketDevice::parse(json), expected) << json;

  EXPECT_EQ(TicketDevice::parse({}), std::nullopt);
  EXPECT_EQ(TicketDevice::parse(Json::array()), std::nullopt);
}

TEST(DeviceWireTest, TheIntegrityNonceComesBeforeTheDevicesOwn) {
  EXPECT_EQ(deviceNonce(Json{{"n", "integ"}}, "device"), "integ");
  // An empty nonce counts as absent, so the device's own is used.
  EXPECT_EQ(deviceNonce(Json{{"n", ""}}, "device"), "device");
  EXPECT_EQ(deviceNonce(Json{{"n", 1}}, ""), std::nullopt);
  EXPECT_EQ(deviceNonce({}, std::nullopt), std::nullopt);
}

TEST(DeviceWireTest, OnlyAnUncompressedPointBecomesAPublicKey) {
  const Bytes coordinates(64, '\x11');
  EXPECT_EQ(hexByteStrings(spkiFromRawPoint("\x04" + coordinates).value()),
            "3059301306072a8648ce3d020106082a8648ce3d03010703420004" + repeated("11", 64));
  // Three wrong lengths, then the right length of 65 bytes with the wrong leading byte.
  for (const Bytes& point : {Bytes(), Bytes(64, 4), Bytes(66, 4), "\x02" + coordinates}) {
    EXPECT_EQ(spkiFromRawPoint(point), std::nullopt);
  }
}

TEST(DeviceWireTest, BlankAndAllZeroIdsAreLeftOutAndTheRestHashedAsTheyAre) {
  // Trimming serves the check alone: " 0000-00\n" is dropped despite its padding, but " 01 " is
  // hashed with its spaces. Dashes without a zero are kept.
  const Json aux = auxIds(
      "app",
      {{"blank", " \n"}, {"zeros", " 0000-00\n"}, {"dashes", "---"}, {"padded", " 01 "}, {"empty", ""}});
  EXPECT_EQ(aux, Json({{"dashes", sha256Hex("app:---")}, {"padded", sha256Hex("app: 01 ")}}));
}

TEST(DeviceWireTest, APagesRequestNeedsAPlainIdOfUpTo64Characters) {
  const auto request = [](const Json& id, const Json& data = {}) {
    return parseDeviceSign(Json{{"type", "device_sign"}, {"id", id}, {"data", data}});
  };
  EXPECT_EQ(request("aZ09-.:_").value().id, "aZ09-.:_");
  EXPECT_EQ(request(repeated("a", 64), {{"context", "t"}}).value().context, "t");
  EXPECT_EQ(request("a", {{"context", ""}}).value().context, std::nullopt);

  for (const Json& id : Json{"", "a b", "a/b", "a'", "é", repeated("a", 65), 1})
    EXPECT_FALSE(request(id)) << id;
  EXPECT_FALSE(parseDeviceSign(Json{{"type", "ready"}, {"id", "a"}}));
}

TEST(DeviceWireTest, TheReplyScriptPassesTheIdAndTheSignatureOrNull) {
  const std::string call =
      "(function(a){var f=window.__quorrinDeviceSignResult;"
      "if(typeof f==='function'){try{f(a[0],a[1]);}catch(e){}}})";
  EXPECT_EQ(signResultScript("r1", DeviceSignature{"c2ln", 1'800'000'000'123}),
            call + R"((["r1",{"dsig":"c2ln","dts":1800000000123}]);)");
  EXPECT_EQ(signResultScript("r1", std::nullopt), call + R"((["r1",null]);)");
  // Bytes that are not UTF-8 cannot be written as JSON, so there is no script to run.
  EXPECT_EQ(signResultScript("\xFF", std::nullopt), "");
}

}  // namespace
}  // namespace quorrin::QuorrinDeviceWire
