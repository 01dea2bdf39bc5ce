/*
 * Answers settings calls on a bus from a thread that runs its own main loop. The constructor
 * starts the thread and waits until it has asked for the portal's name; the destructor stops the
 * loop and joins the thread. Incoming calls go to `take`, which answers or keeps them. The mutex
 * guards the answer and the kept calls, which both threads use.
 */
#include "testing/fake_portal.h"

namespace quorrin {
namespace {

constexpr const char* kSettingsInterface = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal></interface></node>)";

constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";

}  // namespace

// `thread_` is the last member, so the others exist before `serve` uses them. Sinking the floating
// answer makes this object its owner.
FakePortal::FakePortal(const std::string& busAddress, GVariant* answer)
    : answer_(answer ? g_variant_ref_sink(answer) : nullptr), thread_([=, this] { serve(busAddress); }) {
  std::unique_lock lock(mutex_);
  serving_.wait(lock, [&] { return named_; });
}

FakePortal::~FakePortal() {
  // Quits from within the loop's own context. If the loop has not begun to run, the request waits
  // for it, whereas a direct quit would be lost.
  g_main_context_invoke(
      context_.get(), [](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), FALSE; },
      loop_.get());
  thread_.join();
}

// The answer changes before the signal goes out, so a listener that reads again at once gets the
// new scheme. Calls already kept stay unanswered.
void FakePortal::announce(guint32 scheme) {
  {
    const std::lock_guard lock(mutex_);
    answer_.reset(g_variant_ref_sink(portalScheme(scheme)));
  }
  g_dbus_connection_emit_signal(
      bus_.get(), nullptr, kObjectPath, "org.freedesktop.portal.Settings", "SettingChanged",
      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(scheme)),
      nullptr);
}

std::size_t FakePortal::unanswered() const {
  const std::lock_guard lock(mutex_);
  return unanswered_.size();
}

void FakePortal::serve(const std::string& busAddress) {
  // GDBus calls an object's methods in the context that was the thread's default at registration,
  // so this must come first.
  g_main_context_push_thread_default(context_.get());
  OwnedObject<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      busAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  const Owned<GDBusNodeInfo, g_dbus_node_info_unref> node(
      g_dbus_node_info_new_for_xml(kSettingsInterface, nullptr));
  static constexpr GDBusInterfaceVTable kMethods{
      .method_call = [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                        GDBusMethodInvocation* call,
                        gpointer self) { static_cast<FakePortal*>(self)->take(call); }};
  // Registered before the name is requested, so that whoever finds the name finds the object too.
  g_dbus_connection_register_object(bus.get(), kObjectPath, node->interfaces[0], &kMethods, this, nullptr,
                                    nullptr);
  const OwnedVariant owned(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr));
  {
    const std::lock_guard lock(mutex_);
    bus_ = std::move(bus);
    named_ = true;
  }
  serving_.notify_one();
  g_main_loop_run(loop_.get());
  {
    const std::lock_guard lock(mutex_);
    unanswered_.clear();
  }
  g_main_context_pop_thread_default(context_.get());
}

void FakePortal::take(GDBusMethodInvocation* call) {
  const std::lock_guard lock(mutex_);
  // The answer is no longer floating, so returning it leaves this object's reference intact for
  // later calls.
  if (answer_) {
    g_dbus_method_invocation_return_value(call, answer_.get());
  } else {
    unanswered_.emplace_back(static_cast<GDBusMethodInvocation*>(g_object_ref(call)));
  }
}

GVariant* portalScheme(guint32 value) { return g_variant_new("(v)", g_variant_new_uint32(value)); }

// Has one more variant around the number than `portalScheme`, so a reader must unwrap twice. Both
// results are floating.
GVariant* wrappedPortalScheme(guint32 value) {
  return g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(value)));
}

}  // namespace quorrin
