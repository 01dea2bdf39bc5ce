// Brings in the calls that encrypt and decrypt a secret without sending it anywhere.
#define SECRET_API_SUBJECT_TO_CHANGE

#include "platform/linux/secret_session.h"

#include <libsecret/secret.h>

#include "platform/linux/module_name.h"
#include "platform/linux/session_bus.h"

namespace quorrin {
namespace {

using OwnedSecret = Owned<SecretValue, secret_value_unref>;

constexpr SecretSession::Method kPing{"org.freedesktop.DBus.Peer", "Ping", "()"};

/// libsecret's constructor asks for the shared connection, whatever connection it was given.
GObject* constructOnGivenConnection(GType type, guint count, GObjectConstructParam* properties) {
  GObject* const service =
      G_OBJECT_CLASS(g_type_class_peek(SECRET_TYPE_SERVICE))->constructor(type, count, properties);
  g_object_set(service, "g-bus-type", G_BUS_TYPE_NONE, "g-flags",
               G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES | G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS,
               nullptr);
  return service;
}

GType serviceType() {
  // Both of the SDK's libraries may be in one process, and type names are global.
  static const GType type = g_type_register_static_simple(
      SECRET_TYPE_SERVICE, (std::string(moduleName()) + "SecretService").c_str(), sizeof(SecretServiceClass),
      [](gpointer methods, gpointer) { G_OBJECT_CLASS(methods)->constructor = constructOnGivenConnection; },
      sizeof(SecretService), nullptr, G_TYPE_FLAG_NONE);
  return type;
}

}  // namespace

std::unique_ptr<SecretSession> SecretSession::open(const std::string& busAddress, GCancellable* cancel) {
  std::unique_ptr<SecretSession> session(new SecretSession);
  g_main_context_push_thread_default(session->context_.get());
  session->connect(busAddress, cancel);
  g_main_context_pop_thread_default(session->context_.get());
  return session->owner_ ? std::move(session) : nullptr;
}

void SecretSession::connect(const std::string& busAddress, GCancellable* cancel) {
  bus_ = joinBus(busAddress, cancel);
  if (!bus_) return;

  service_.reset(static_cast<SecretService*>(
      g_initable_new(serviceType(), cancel, nullptr, "g-connection", bus_.get(), nullptr)));
  if (service_ && secret_service_ensure_session_sync(service_.get(), cancel, nullptr)) {
    owner_.reset(g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service_.get())));
  }
}

SecretSession::~SecretSession() {
  service_.reset();
  bus_.reset();
  // GLib finishes letting go of both in callbacks.
  while (g_main_context_iteration(context_.get(), /*may_block=*/false)) continue;
}

bool SecretSession::isAlive(GCancellable* cancel) const {
  return call("/", kPing, nullptr, cancel) != nullptr;
}

OwnedVariant SecretSession::call(const char* path, const Method& method, GVariant* arguments,
                                 GCancellable* cancel) const {
  return OwnedVariant(g_dbus_connection_call_sync(bus_.get(), owner_.get(), path, method.interface,
                                                  method.name, arguments, G_VARIANT_TYPE(method.replyType),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, cancel, nullptr));
}

const char* SecretSession::path() const { return secret_service_get_session_dbus_path(service_.get()); }

// Some keyrings keep only text, hence the base64.
GVariant* SecretSession::encode(ByteView secret) const {
  const OwnedText text(g_base64_encode(reinterpret_cast<const guchar*>(secret.data()), secret.size()));
  const OwnedSecret value(secret_value_new(text.get(), -1, "text/plain"));
  return secret_service_encode_dbus_secret(service_.get(), value.get());
}

std::optional<Bytes> SecretSession::decode(GVariant* encoded) const {
  const OwnedSecret value(secret_service_decode_dbus_secret(service_.get(), encoded));
  if (!value) return std::nullopt;

  gsize size = 0;
  const char* const text = secret_value_get(value.get(), &size);
  const OwnedText secret(reinterpret_cast<char*>(g_base64_decode(std::string(text, size).c_str(), &size)));
  return Bytes(secret.get(), size);
}

}  // namespace quorrin
