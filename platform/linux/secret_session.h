#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/linux/glib_owned.h"

using SecretService = struct _SecretService;  // NOLINT(bugprone-reserved-identifier)

namespace quorrin {

using OwnedVariant = Owned<GVariant, g_variant_unref>;

/// A conversation with the Secret Service, on a bus connection and a main context of its own: the app's
/// shared connection ends the process when the bus goes away. One thread at a time.
class SecretSession {
 public:
  struct Method {
    const char* interface;
    const char* name;
    const char* replyType;
  };

  /// Null when there is no service, or once `cancel` fires.
  static std::unique_ptr<SecretSession> open(const std::string& busAddress, GCancellable* cancel);
  ~SecretSession();

  /// False once the bus or the service has gone, even when another has taken its place.
  bool isAlive(GCancellable* cancel) const;

  /// Takes over the floating `arguments`. Null after any failure.
  OwnedVariant call(const char* path, const Method& method, GVariant* arguments, GCancellable* cancel) const;

  /// What the service calls this session.
  const char* path() const;
  /// `secret` in the encrypted form in which it crosses the bus, as a floating value.
  GVariant* encode(ByteView secret) const;
  std::optional<Bytes> decode(GVariant* encoded) const;

 private:
  SecretSession() = default;
  void connect(const std::string& busAddress, GCancellable* cancel);

  const Owned<GMainContext, g_main_context_unref> context_{g_main_context_new()};
  OwnedObject<GDBusConnection> bus_;
  OwnedObject<SecretService> service_;
  OwnedText owner_;
};

}  // namespace quorrin
