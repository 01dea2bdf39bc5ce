/*
 * Turns the command line into an Options value, with CLI11 doing the parsing and the checks. Each
 * option writes straight into its field, whose initial value in Options stays when the option is
 * absent. Only the scenario takes a detour: it is read as a name and mapped to its enum value
 * after parsing. Bad input and --help end the process here, so the caller receives only complete
 * options.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <limits>
#include <map>

namespace demo {

Options parseOptions(int argc, char** argv) {
  // Serves both as the list of names that the check accepts and as the table that translates them,
  // so a new scenario needs one entry here and a line in the help text.
  const std::map<std::string, Scenario> scenarios{
      {"invisible", Scenario::invisible},     {"failover", Scenario::failover},
      {"bypass", Scenario::bypass},           {"client-only", Scenario::clientOnly},
      {"interactive", Scenario::interactive}, {"hosted", Scenario::hosted},
  };
  Options options;
  std::string scenario = "invisible";

  CLI::App app("Verifies a user with Quorrin, against a stand-in for the service.", "quorrin-demo");
  app.footer("Exits with 0 when every verification passed, 1 when one did not, and 2 on bad options.");
  app.add_option("--scenario", scenario,
                 "invisible    no dialog, only a proof of work (the default)\n"
                 "failover     the first API host is down\n"
                 "bypass       every API host is down, and a bypass server answers\n"
                 "client-only  nothing answers at all\n"
                 "interactive  a slider in the local page; needs a display\n"
                 "hosted       a slider in the hosted page; needs a display")
      ->check(CLI::IsMember(scenarios))
      ->option_text("NAME");
  // Kept so that --trust can name it as a requirement.
  auto* proxy =
      app.add_option("--proxy", options.proxy, "Start no stand-in; reach a service through this proxy")
          ->option_text("URL");
  app.add_option("--trust", options.trust, "Also trust this certificate")
      ->check(CLI::ExistingFile)
      ->needs(proxy)
      ->option_text("CERT.pem");
  app.add_option("--state-dir", options.stateDirectory,
                 "Keep the SDK's state here, not in a throw-away folder")
      ->option_text("DIR");
  app.add_option("--app-key", options.appKey, "The app's key at the service")->option_text("KEY");
  app.add_option("--lang", options.lang, "The dialog's language, such as de or ar")->option_text("TAG");
  app.add_option("--theme", options.theme, "light, dark or auto")->option_text("NAME");
  app.add_option("--server-token", options.serverToken, "A token from the app's own server")
      ->option_text("TOKEN");
  app.add_option("--retry", options.retry, "auto, never or legacy")->option_text("MODE");
  app.add_flag("--offline", options.offline, "Take the offline path when the service is unreachable");
  app.add_flag("--hosted", options.hosted, "Show the hosted page, not the local one");
  app.add_flag("--debug", options.debug, "Print the SDK's debug lines");
  // Zero must be refused: the login loop runs while verifications remain, so it would end at once
  // and report that all had passed.
  app.add_option("--repeat", options.repeat, "Verify this many times, one after another")
      ->check(CLI::Range(1, std::numeric_limits<int>::max()))
      ->option_text("N");
  app.add_flag("--json", options.json, "Print one JSON object a line for each delegate call");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 prints the help or the error and returns its own code, 0 for --help and nonzero for an
    // error. For example, --repeat 0 fails the range check, and whatever code that yields becomes
    // 2.
    std::exit(app.exit(error) == 0 ? 0 : 2);
  }
  // The lookup cannot throw, since the check admits only keys of this map and the default is one
  // of them.
  options.scenario = scenarios.at(scenario);
  return options;
}

}  // namespace demo
