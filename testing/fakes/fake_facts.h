/*
 * Answers each question about the phone from one set of values that a test may change at any time.
 * The getters pass their own name and the matching field to `read`, which runs the test's hook
 * before it copies the field out. The two watch methods go the other way: they keep the SDK's
 * callback, and the test calls it to deliver a change. Nothing here takes a lock, so a test that
 * changes values while another thread reads them has to put the two in order itself.
 */
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "platform/facts.h"

namespace quorrin {

/// A phone whose facts a test sets.
class FakeFacts final : public Facts {
 public:
  struct Values {
    Hardware hardware{"Phone", "D73AP", "Example CPU", 6, 6'000'000'000};
    Kernel kernel{"Example", "21C62", "Example Kernel 23.2.0"};
    std::optional<std::string> gpuName = "Example GPU";
    std::optional<std::string> hostName = "kitchen";
    std::optional<std::string> timeZone = "Europe/Paris";
    // The sizes agree with the scale: 390 × 3 is 1170 and 844 × 3 is 2532. Change them together to
    // keep the screen consistent.
    std::optional<Screen> screen = Screen{390, 844, 3, 1170, 2532, 3, 120, false, 1};
    std::optional<Accessibility> accessibility = Accessibility{};
    std::optional<Battery> battery = Battery{Battery::State::unplugged, 0.25};
    std::optional<ThermalState> thermalState = ThermalState::fair;
    std::optional<double> outputVolume = 0.5;
    std::optional<bool> hasPasscode = true;
    std::optional<Biometrics> biometrics = Biometrics{Biometrics::Sensor::face, true};
    bool isPhoneAppOnDesktop = false;
    // The one optional here that starts out empty, so a test that needs a receipt has to set it.
    std::optional<StoreReceipt> storeReceipt;
    // An optional that holds an empty list, so the default answer is a list without entries rather
    // than no answer.
    std::optional<std::vector<IfEntry>> interfaces = std::vector<IfEntry>{};
    std::optional<ProxySettings> proxySettings = ProxySettings{};
  } values;

  /// Runs before each read, with its name: the place to count, to check the thread, to block or to throw.
  std::function<void(std::string_view fact)> beforeRead;

  /// Set once the SDK watches; a test calls them to report a change.
  std::function<void(const NetworkPath&)> reportPath;
  std::function<void(const std::vector<PhoneCall>&)> reportCalls;

  // `__func__` is the name of the enclosing method, so the hook gets "hardware" here. Renaming a
  // getter also changes the name that hooks compare with.
  Hardware hardware() override { return read(__func__, values.hardware); }
  Kernel kernel() override { return read(__func__, values.kernel); }
  std::optional<std::string> gpuName() override { return read(__func__, values.gpuName); }
  std::optional<std::string> hostName() override { return read(__func__, values.hostName); }
  std::optional<std::string> timeZone() override { return read(__func__, values.timeZone); }
  std::optional<Screen> screen() override { return read(__func__, values.screen); }
  std::optional<Accessibility> accessibility() override { return read(__func__, values.accessibility); }
  std::optional<Battery> battery() override { return read(__func__, values.battery); }
  std::optional<ThermalState> thermalState() override { return read(__func__, values.thermalState); }
  std::optional<double> outputVolume() override { return read(__func__, values.outputVolume); }
  std::optional<bool> hasPasscode() override { return read(__func__, values.hasPasscode); }
  std::optional<Biometrics> biometrics() override { return read(__func__, values.biometrics); }
  bool isPhoneAppOnDesktop() override { return read(__func__, values.isPhoneAppOnDesktop); }
  std::optional<StoreReceipt> storeReceipt() override { return read(__func__, values.storeReceipt); }
  std::optional<std::vector<IfEntry>> interfaces() override { return read(__func__, values.interfaces); }
  std::optional<ProxySettings> proxySettings() override { return read(__func__, values.proxySettings); }

  // A second watch replaces the first callback. Until the first one, `reportPath` is empty, and
  // calling it throws std::bad_function_call.
  void watchNetworkPath(std::function<void(const NetworkPath&)> onChange) override {
    reportPath = std::move(onChange);
  }

  void watchCalls(std::function<void(const std::vector<PhoneCall>&)> onChange) override {
    reportCalls = std::move(onChange);
  }

 private:
  template <class T>
  T read(std::string_view fact, const T& value) const {
    // An empty hook is skipped, since calling it would throw. Whatever a set hook throws passes
    // through the getter to its caller.
    if (beforeRead) beforeRead(fact);
    // `value` refers to the field itself and is copied only now: a hook that sets
    // `values.hostName` to "attic" makes this same read give "attic".
    return value;
  }
};

}  // namespace quorrin
