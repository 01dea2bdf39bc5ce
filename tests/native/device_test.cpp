/*
 * Tests two JSON writers and the fingerprint that goes with the first. A device record is filled
 * by hand or by the library, then digested and printed, with full fields and a nearly full list to
 * probe the buffer limits. The mobile info merges the caller's JSON with processor and memory
 * figures. Most of its tests pass those figures in, so they do not depend on the machine, and the
 * last one reads the real ones.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "native/device_record.h"
#include "native/mobile_info.h"
#include "tests/native/helpers.h"

namespace quorrin::native {
namespace {

using testing::HasSubstr;

std::string fingerprint(const quorrin_device_info& info) {
  char hex[65];
  quorrin_generate_fingerprint(&info, hex);
  return hex;
}

TEST(DeviceRecord, HoldsOnlyThePlatformAndTheArchitecture) {
  quorrin_device_info info;
  // Filled with 0xFF so that a byte the collector leaves unset differs from the expected record.
  // The comparison covers the whole structure, so stale bytes behind a short text count as well.
  std::memset(&info, 0xFF, sizeof(info));
  quorrin_collect_device_info(&info);
  static constexpr quorrin_device_info kExpected = {.platform = "ios", .arch = "x86_64"};
  EXPECT_EQ(std::memcmp(&info, &kExpected, sizeof(info)), 0);

  EXPECT_EQ(
      take_text(quorrin_get_fingerprint_json()),
      R"({"success":true,"fingerprint":"63fc2600fdfe1bc588bb62dbfca0a7780ae5cc4de279a29fb35a2579265333ec",)"
      R"("deviceInfo":{"platform":"ios","arch":"x86_64","hostname":"","username":"","cpuModel":"",)"
      R"("cpuCores":0,"totalMemory":0,"totalDisk":0,"freeDisk":0,"machineId":"","macAddresses":"",)"
      R"("diskSerial":"","localIp":"","ssid":"","gpuModel":"","screenCount":0,"screenInfo":"","nics":[],)"
      R"("envFlags":0}})");

  // Null must be tolerated for the record and for the output. There is no result to check, so
  // returning is the test.
  quorrin_collect_device_info(nullptr);
  quorrin_generate_fingerprint(nullptr, info.hostname);
  quorrin_generate_fingerprint(&info, nullptr);
}

// The digests are from Python's hashlib.
TEST(DeviceRecord, FingerprintCoversTheStableFieldsAndStaysInsideThem) {
  // The values are positional and follow the order in which the structure declares its fields.
  quorrin_device_info info = {"ios", "x86_64", "host", "user", "cpu",    8,   16ULL << 30,
                              1,     2,        "id",   "macs", "serial", "ip"};
  EXPECT_EQ(fingerprint(info), "3b202ff00655cd8d69000ca7e829d2d447463b31b7bb431d7e5d1c977fc253c0");

  // Fills the field to its last byte, with no terminator. The digest comes out right only if
  // reading stops at the field's end and does not run into the next one.
  std::memset(info.diskSerial, 'x', sizeof(info.diskSerial));
  EXPECT_EQ(fingerprint(info), "151b9d71d0ec8c32f718d1b66316fc27f4fd02d3a7f209f54f9ec170e479f50b");
}

TEST(DeviceRecord, JsonEscapesAndCutsTextsAndListsInterfaces) {
  // Three interfaces are filled in but the count says two, and the count decides what is listed.
  // The top bit in the flags shows that they are printed as an unsigned number.
  quorrin_device_info info = {.hostname = "a\"b\\c\t\n\r",
                              .nics = {{"wlan0", "m", "4", "6", 7}, {"eth0"}, {"unused"}},
                              .nicCount = 2,
                              .envFlags = 0x80000000};
  // Each quote takes two bytes once escaped. The output keeps 29 whole escapes, 58 bytes, and
  // never ends on a lone backslash.
  std::memset(info.platform, '"', sizeof(info.platform));

  const std::string json = fingerprint_json(info);
  EXPECT_THAT(json, HasSubstr(R"("platform":")" + repeated(R"(\")", 29) + R"(","arch")"));
  EXPECT_THAT(json, HasSubstr(R"("hostname":"a\"b\\c\t\n\r",)"));
  EXPECT_THAT(json, HasSubstr(R"("nics":[{"name":"wlan0","mac":"m","ipv4":"4","ipv6":"6","wireless":true},)"
                              R"({"name":"eth0","mac":"","ipv4":"","ipv6":"","wireless":false}],)"
                              R"("envFlags":2147483648})"));
}

TEST(DeviceRecord, JsonListsInterfacesWhileMoreThan256BytesAreLeftOf4096) {
  quorrin_device_info info = {.nicCount = 16};
  // Escaped, each field is cut near its limit: an entry of 257 bytes.
  const auto fill = [](auto& field) { std::memset(field, '"', sizeof(field) - 1); };
  for (quorrin_nic_info& nic : info.nics) {
    fill(nic.name);
    fill(nic.mac);
    fill(nic.ipv4);
    fill(nic.ipv6);
  }
  // With 15 entries the array holds 3838 bytes: 258 are left, room for a short 16th.
  std::memset(info.nics[14].ipv6 + 29, '\0', sizeof(info.nics[14].ipv6) - 29);
  info.nics[15] = {};

  const std::string json = fingerprint_json(info);
  // Adding 7 lands on the opening bracket, which therefore counts in the size below.
  const size_t start = json.find(R"("nics":[)") + 7;
  const std::string nics = json.substr(start, json.find(R"(,"envFlags")") - start);
  // The short entry takes 57 bytes and its comma one more, and the last 1 is the closing bracket.
  EXPECT_EQ(nics.size(), 3838 + 58 + 1);
  EXPECT_THAT(nics, testing::EndsWith(R"(},{"name":"","mac":"","ipv4":"","ipv6":"","wireless":false}])"));

  // Two bytes more, and only 256 are left.
  info.nics[14].ipv6[29] = '"';
  EXPECT_EQ(fingerprint_json(info).find(R"("ipv6":"","wireless")"), std::string::npos);
}

constexpr uint64_t kGb = 1 << 30;

std::string item(const std::string& key, int value) {
  return '"' + key + R"(":{"v":)" + std::to_string(value) + R"(,"s":"stable"})";
}

std::string with_items(const std::string& items) { return R"({"v":1,"items":{)" + items + "}}"; }

TEST(MobileInfo, AddsWhatTheInputDoesNotName) {
  const std::string cpu = item("cpu_cores", 4);
  const std::string memory = item("mem_total_gb", 8);
  // Blank input counts as an empty object. Added items go in front, and the caller's members
  // follow as they were written, spaces included. The fourth case shows that a name counts as
  // present even inside a nested object, so the processor count is not added there.
  const std::pair<std::string, std::string> cases[] = {
      {" \n", cpu + ',' + memory},
      {"{ }", cpu + ',' + memory},
      {R"( { "a":1 } )", cpu + ',' + memory + R"(,"a":1 )"},
      {R"({"a":{"cpu_cores":1}})", memory + R"(,"a":{"cpu_cores":1})"},
      {R"({"cpu_cores":1,"mem_total_gb":2})", R"("cpu_cores":1,"mem_total_gb":2)"},
  };
  for (const auto& [input, items] : cases)
    EXPECT_EQ(mobile_info_json(input, {4, 8 * kGb}), with_items(items));
  // A figure that the machine does not provide is left out and not written as 0.
  EXPECT_EQ(mobile_info_json("", Machine()), with_items(""));
}

TEST(MobileInfo, RoundsMemoryUpToACommonSize) {
  // One byte more than 8 GB moves up to 10, the next common size. At 300 GB the value goes to the
  // nearest whole number instead: one byte more stays at 300, and 300.5 becomes 301.
  const std::pair<uint64_t, int> cases[] = {
      {1, 1},           {15 * kGb / 2, 8},    {8 * kGb + 1, 10},
      {300 * kGb, 300}, {300 * kGb + 1, 300}, {601 * kGb / 2, 301},
  };
  for (const auto& [bytes, gb] : cases) {
    EXPECT_EQ(mobile_info_json("", {.memoryBytes = bytes}), with_items(item("mem_total_gb", gb)));
  }
}

TEST(MobileInfo, ReadsThisMachineAndRefusesWhatIsNoObject) {
  // Null input is treated as an empty object. The dots in the pattern stand for the opening
  // braces, and the digits 1 to 9 make sure that neither figure is zero.
  EXPECT_THAT(take_text(quorrin_collect_mobile_info(nullptr)).value(),
              testing::ContainsRegex(R"("cpu_cores":."v":[1-9].*"mem_total_gb":."v":[1-9])"));
  for (const char* input : {"[1]", "{", "}", "{} x"})
    EXPECT_EQ(quorrin_collect_mobile_info(input), nullptr) << input;
}

}  // namespace
}  // namespace quorrin::native
