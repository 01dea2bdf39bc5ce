// An app on GtkApplication that sets the SDK up first thing in `main`, with the prewarm on, as many apps do:
// GTK starts only later, inside `g_application_run`. Once active, it prints what GTK made of its locale and
// its command line, a line each, then "warm" once the hidden web view's process runs, or "cold" when none
// has started within a minute. The stand-in's proxy, certificate and a state folder come from the
// environment: STAND_IN_PROXY, STAND_IN_CERTIFICATE and STATE_DIRECTORY.

#include <gtk/gtk.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "testing/desktop.h"
#include "testing/main_loop.h"

namespace {

void activate(GApplication*) {
  const char* charset = nullptr;
  g_get_charset(&charset);
  std::printf("locale %s\ncharset %s\nclass %s\n", std::setlocale(LC_ALL, nullptr), charset,
              gdk_get_program_class());
  std::fflush(stdout);

  const bool warm = quorrin::runMainLoopUntil([] { return !quorrin::webProcesses().empty(); });
  std::printf("%s\n", warm ? "warm" : "cold");
}

}  // namespace

int main(int argc, char** argv) {
  if (!quorrin::setHostOptions({.stateDirectory = std::getenv("STATE_DIRECTORY"),
                                .proxy = std::getenv("STAND_IN_PROXY"),
                                .trustedCertificate = std::getenv("STAND_IN_CERTIFICATE")})) {
    return 2;
  }
  quorrin::QuorrinClient::shared().initialize(
      quorrin::QuorrinConfigBuilder().appKey("app-key").prewarm(true).build());

  GtkApplication* const app =
      gtk_application_new("io.quorrin.tests.GtkApplication", G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
