#pragma once

#include <optional>
#include <string>

namespace demo {

enum class Scenario { invisible, failover, bypass, clientOnly, interactive, hosted };

struct Options {
  bool showsLoginWindow() const { return scenario == Scenario::interactive || scenario == Scenario::hosted; }
  // Failover does not count, because only its first API host is down.
  bool hasOutage() const { return scenario == Scenario::bypass || scenario == Scenario::clientOnly; }

  Scenario scenario = Scenario::invisible;
  std::string proxy;
  std::string trust;
  std::string stateDirectory;
  std::string appKey = "demo-app-key";
  std::string lang;
  std::string theme = "auto";
  std::optional<std::string> serverToken;
  // Empty when not given, which lets the demo choose "never" during an outage without overriding
  // an explicit choice.
  std::optional<std::string> retry;
  bool offline = false;
  bool hosted = false;
  bool debug = false;
  bool json = false;
  int repeat = 1;
};

/// Exits after `--help`, and with status 2 on bad options.
Options parseOptions(int argc, char** argv);

}  // namespace demo
