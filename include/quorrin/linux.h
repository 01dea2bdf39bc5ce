#pragma once

#include <quorrin/export.h>
#include <quorrin/presenter.h>

#include <string>

/// GTK's window type, declared here so that an app without a window needs no GTK headers.
using GtkWindow = struct _GtkWindow;  // NOLINT(bugprone-reserved-identifier)

namespace quorrin {

/// What a host app may tell the Linux backend. Every text left empty takes its default, so an ordinary
/// GTK app sets nothing.
struct QuorrinHostOptions {
  /// Keeps this app's state apart from that of others, and is sent to the service. Default: the id of the
  /// default `GApplication` as the SDK is first used, else the executable's name.
  std::string appId;
  /// Default: the executable's name.
  std::string appName;
  /// The version that users see. Default: unknown.
  std::string appVersion;
  /// The build number. Default: unknown.
  std::string appBuild;

  /// A folder for everything the SDK stores, the device key included, in owner-only files. It is made,
  /// with its parents, and made owner-only when the options are set. Default: the XDG directories, with
  /// the device key in the desktop's Secret Service.
  std::string stateDirectory;

  /// A proxy for all traffic, such as "http://host:3128" or "socks5h://user:password@host:1080"; without
  /// a scheme, HTTP. Default: the system's, as GIO names it for each URL, which follows the desktop's
  /// settings or else the standard proxy variables.
  std::string proxy;
  /// The path of one PEM certificate to trust beside the system's. Nothing turns the checks off.
  std::string trustedCertificate;
};

/// Sets the backend's options. Call it once, before anything else of the SDK; later the options are
/// fixed, and it returns false with one line on standard error.
///
/// It also returns false, and changes nothing, when the proxy is not a URL of that kind (a control
/// character anywhere in it, also encoded, or a host that cannot be a host name, is enough), when the
/// certificate is missing, cannot be read or is not a PEM certificate, or when the state directory cannot
/// be made owner-only. Then one line on standard error names the option and says why, never quoting the
/// proxy, and the app may call again. Relative paths are taken from the working directory at the time of
/// the call.
QUORRIN_API bool setHostOptions(QuorrinHostOptions options) noexcept;

/// The presenter for one of the app's windows, or for none when `window` is null. Main thread only.
QUORRIN_API QuorrinPresenter presenterFor(GtkWindow* window) noexcept;

}  // namespace quorrin
