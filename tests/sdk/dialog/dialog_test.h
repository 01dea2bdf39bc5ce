/*
 * Gives the dialog tests a complete dialog on fake services and a listener that records what it
 * reports. A test edits setup, calls present(), drives the page through post() or the fake dialog,
 * and reads heard(), result or error. Time stands still until the runtime is told to move, so
 * delays are exact. The storage, keychain and identity are shared by the dialogs that one test
 * presents.
 */
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/hosts.h"
#include "sdk/device/device_identity.h"
#include "sdk/dialog/bundle_store.h"
#include "sdk/dialog/view_controller.h"
#include "sdk/dialog/web_view_prewarm.h"
#include "sdk/signals/touch_sink.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_keychain.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_storage.h"
#include "testing/fakes/fake_ui.h"
#include "tests/sdk/dialog/static_hosts.h"

namespace quorrin {

/// Writes down what a dialog reports, in order.
struct Listener final : QuorrinDelegate {
  std::vector<std::string> heard;
  std::optional<QuorrinResult> result;
  std::optional<QuorrinError> error;
  /// Runs inside every call.
  Work react = [] {};

  void captchaDidReady() override { note("ready"); }
  void captchaDidClose() override { note("close"); }

  void captchaWithDidSucceedWith(const QuorrinResult& passed) override {
    result = passed;
    note("success");
  }

  // The two failure callbacks differ by little more than their names, so the prefix records which
  // one was called: this one leaves the dialog open for a retry, the other is final.
  void captchaWithDidFailWith(const QuorrinError& failure) override {
    error = failure;
    note("retrying " + failure.code());
  }

  void captchaWithDidFailWithError(const QuorrinError& failure) override {
    error = failure;
    note("failed " + failure.code());
  }

  void note(const std::string& event) {
    // The event is written down before react runs, so whatever react sets off is heard after it.
    heard.push_back(event);
    react();
  }
};

/// One dialog after another on a fake platform. Without resources, each shows the hosted page.
struct DialogTest : testing::Test {
  /// Presents a new dialog from `setup`, to a listener that has heard nothing yet.
  void present() {
    // The result and the error are not cleared and keep their values from the dialog before.
    listener->heard.clear();
    setup.delegate = listener;
    // Written straight to the list, so react does not run on a dismissal.
    setup.onDismiss = [this] { listener->heard.emplace_back("dismissed"); };
    controller = std::make_shared<QuorrinViewController>(services, setup);
    controller->present({});
    runtime.settle();
  }

  FakeDialog& dialog() const { return ui.dialog(); }
  const std::vector<std::string>& heard() const { return listener->heard; }

  void post(const std::string& type, const std::string& data = "{}") {
    // The data is pasted in as it is and must be JSON text itself; a string needs its own quotes.
    dialog().post(R"({"type":")" + type + R"(","data":)" + data + "}");
    runtime.settle();
  }

  /// Gives the device a key that signs for the dialog's ticket.
  void bindTicket() {
    // The registration has to be complete first, because binding needs its tag. The ticket bound
    // is the one in setup at this moment.
    const auto registration = runtime.wait(identity.registration("app-key", 1s));
    identity.bindTicket(setup.ticketId, registration.value().tag, "nonce", std::nullopt, "app-key");
    runtime.settle();
  }

  // Members are built in this order, and the later ones are constructed from the earlier, so a new
  // service belongs after whatever it uses.
  FakeRuntime runtime;
  FakeUi ui;
  FakeHost host;
  FakeStorage storage;
  FakeKeychain keychain;
  StaticHosts staticHosts{runtime};
  QuorrinBundleStore bundleStore{runtime, staticHosts.http, storage, host};
  QuorrinWebViewPrewarm prewarm{runtime, ui};
  QuorrinDeviceIdentity identity{runtime, keychain, host};
  QuorrinTouchSink touchSink;
  PreferredApiHost preferredHost;
  DialogServices services{runtime, ui, host, bundleStore, prewarm, identity, touchSink, preferredHost};

  DialogSetup setup{.config = QuorrinConfig("app-key"), .ticketId = "t1"};
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::shared_ptr<QuorrinViewController> controller;
};

}  // namespace quorrin
