// libsecret's own store and lookup calls unlock, and show the service's prompts, whenever they see fit. So it
// only encrypts here, and the service's methods are called one by one.

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/linux/folder_store.h"
#include "platform/linux/secret_session.h"
#include "platform/linux/secret_store.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

using Method = SecretSession::Method;

// The last text of each method is the type of its reply. D-Bus wraps even a single value in a
// tuple, which firstOf takes off.
constexpr Method kReadAlias{"org.freedesktop.Secret.Service", "ReadAlias", "(o)"};
constexpr Method kGetProperty{"org.freedesktop.DBus.Properties", "Get", "(v)"};
constexpr Method kSearchItems{"org.freedesktop.Secret.Collection", "SearchItems", "(ao)"};
constexpr Method kCreateItem{"org.freedesktop.Secret.Collection", "CreateItem", "(oo)"};
constexpr Method kGetSecret{"org.freedesktop.Secret.Item", "GetSecret", "((oayays))"};
constexpr Method kDelete{"org.freedesktop.Secret.Item", "Delete", "(o)"};

constexpr const char* kServicePath = "/org/freedesktop/secrets";
// An object path cannot be empty in D-Bus, so the service names this one where there is no object.
constexpr std::string_view kNoObject = "/";

// Null and empty containers both give null, so a failed call passes through a chain of these
// without a test at each step. The child comes with a reference of its own.
OwnedVariant firstOf(const OwnedVariant& container) {
  const bool hasOne = container && g_variant_n_children(container.get()) > 0;
  return OwnedVariant(hasOne ? g_variant_get_child_value(container.get(), 0) : nullptr);
}

std::optional<std::string> firstPathOf(const OwnedVariant& container) {
  const auto first = firstOf(container);
  if (!first || g_variant_get_string(first.get(), nullptr) == kNoObject) return std::nullopt;
  return g_variant_get_string(first.get(), nullptr);
}

/// One of the app's secrets in the default keyring, for the length of one operation.
class Entry {
 public:
  // Keeps references only, so the session and both names must outlive the entry. openKeyring has
  // to succeed before the other operations, which use the path that it stores.
  Entry(const SecretSession& session, GCancellable* cancel, const std::string& appId, const std::string& name)
      : session_(session), cancel_(cancel), appId_(appId), name_(name) {}

  /// False when there is no default keyring or it is locked: making or unlocking it would take a prompt.
  bool openKeyring() {
    keyring_ = firstPathOf(call(kServicePath, kReadAlias, g_variant_new("(s)", "default"))).value_or("");
    return !keyring_.empty() && isUnlocked();
  }

  KeychainRead<Bytes> read() const {
    const auto item = findItem();
    if (item.status != KeychainStatus::found) return {item.status};

    const auto encoded = firstOf(call(item.value, kGetSecret, g_variant_new("(o)", session_.path())));
    auto secret = encoded ? session_.decode(encoded.get()) : std::nullopt;
    // An item that is there but cannot be fetched or decoded is a failure, not an absence.
    if (!secret) return {};
    return {KeychainStatus::found, std::move(*secret)};
  }

  /// A service that wants to prompt first names no item.
  bool write(ByteView secret) const {
    GVariant* const encoded = session_.encode(secret);
    if (!encoded) return false;

    const std::string label = "Quorrin device identity for " + appId_;
    // With replace set, a second write under the same name takes the place of the first, because
    // the attributes match.
    GVariant* const arguments = g_variant_new_parsed(
        "({'org.freedesktop.Secret.Item.Label': <%s>, 'org.freedesktop.Secret.Item.Attributes': %v}, %*, %b)",
        label.c_str(), attributes(), encoded, /*replace=*/TRUE);
    return firstPathOf(call(keyring_, kCreateItem, arguments)).has_value();
  }

  bool remove() const {
    const auto item = findItem();
    return item.status == KeychainStatus::found && call(item.value, kDelete, nullptr);
  }

 private:
  bool isUnlocked() const {
    GVariant* const property = g_variant_new("(ss)", kSearchItems.interface, "Locked");
    // Two layers come off: the reply's tuple, then the variant around the value. Only a plain
    // false means unlocked; a failed call or a value of another type counts as locked.
    const auto locked = firstOf(firstOf(call(keyring_, kGetProperty, property)));
    return locked && g_variant_is_of_type(locked.get(), G_VARIANT_TYPE_BOOLEAN) &&
           !g_variant_get_boolean(locked.get());
  }

  // Reports notFound only when the search was answered, named no item and the keyring is still
  // unlocked. If several items match, the first one is taken.
  KeychainRead<std::string> findItem() const {
    const auto items = firstOf(call(keyring_, kSearchItems, g_variant_new("(*)", attributes())));
    if (auto item = firstPathOf(items)) return {KeychainStatus::found, std::move(*item)};
    // A keyring that has locked in the meantime may hide what it holds.
    return {items && isUnlocked() ? KeychainStatus::notFound : KeychainStatus::failed};
  }

  // Search and write both identify a secret by these, so a change here would leave stored items
  // unfound. The result is a floating reference, which the message built around it takes over.
  GVariant* attributes() const {
    return g_variant_new_parsed("{'xdg:schema': 'io.quorrin.sdk.Secret', 'app': %s, 'name': %s}",
                                appId_.c_str(), name_.c_str());
  }

  // Every message carries the operation's cancellable, so one limit covers them all together.
  OwnedVariant call(const std::string& path, const Method& method, GVariant* arguments) const {
    return session_.call(path.c_str(), method, arguments, cancel_);
  }

  const SecretSession& session_;
  GCancellable* cancel_;
  const std::string& appId_;
  const std::string& name_;
  std::string keyring_;
};

class SecretServiceStore final : public SecretStore {
 public:
  SecretServiceStore(std::string busAddress, std::string_view appId, Duration limit)
      : busAddress_(std::move(busAddress)), appId_(escapedName(appId)), limit_(limit) {}

  KeychainRead<Bytes> read(const std::string& name) override {
    return withEntry(name, [](const Entry& entry) { return entry.read(); });
  }

  bool write(const std::string& name, ByteView secret) override {
    return withEntry(name, [secret](const Entry& entry) { return entry.write(secret); });
  }

  void remove(const std::string& name) override {
    withEntry(name, [](const Entry& entry) { return entry.remove(); });
  }

 private:
  /// Gives an empty result, which is a failure, when the keyring cannot be had within the limit.
  template <class Operation, class Result = std::invoke_result_t<Operation, const Entry&>>
  Result withEntry(const std::string& name, Operation operation) {
    if (busAddress_.empty()) return {};

    // Shared with the timer's work, which may still hold it after this call has returned.
    const std::shared_ptr<GCancellable> cancel(g_cancellable_new(), g_object_unref);
    // Started before the lock is taken, so time spent waiting for another operation counts against
    // the limit.
    const Timer timer =
        systemRuntime().background().postAfter(limit_, [cancel] { g_cancellable_cancel(cancel.get()); });

    const std::lock_guard lock(mutex_);
    // The session is kept for later operations, and a dead one is replaced. If opening fails it
    // stays null, and the next operation tries again.
    if (!session_ || !session_->isAlive(cancel.get())) {
      session_ = SecretSession::open(busAddress_, cancel.get());
    }

    Result result{};
    if (session_) {
      Entry entry(*session_, cancel.get(), appId_, name);
      if (entry.openKeyring()) result = operation(entry);
    }
    timer.cancel();
    return result;
  }

  const std::string busAddress_;
  const std::string appId_;
  const Duration limit_;
  std::mutex mutex_;
  std::unique_ptr<SecretSession> session_;
};

}  // namespace

// Contacts nothing yet: the session opens with the first operation. An empty address is accepted,
// and operations then return at once with an empty result.
std::unique_ptr<SecretStore> secretService(std::string busAddress, std::string_view appId, Duration limit) {
  return std::make_unique<SecretServiceStore>(std::move(busAddress), appId, limit);
}

}  // namespace quorrin
