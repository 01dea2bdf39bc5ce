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
  /// Keeps this app's state apart from that of others. Default: the id of the default `GApplication`,
  /// else the executable's name.
  std::string appId;
  /// Default: the executable's name.
  std::string appName;
  /// The version that users see. Default: unknown.
  std::string appVersion;
  /// The build number. Default: unknown.
  std::string appBuild;

  /// A folder for everything the SDK stores, the device key included, in owner-only files. Default: the
  /// XDG directories, with the device key in the desktop's Secret Service.
  std::string stateDirectory;

  /// A proxy URL for all traffic. Default: the standard proxy variables.
  std::string proxy;
  /// The path of one PEM certificate to trust beside the system's. Nothing turns the checks off.
  std::string trustedCertificate;
};

/// Sets the backend's options. Call it once, before anything else of the SDK; later the options are
/// fixed, and it returns false.
QUORRIN_API bool setHostOptions(QuorrinHostOptions options) noexcept;

/// The presenter for one of the app's windows, or for none when `window` is null. Main thread only.
QUORRIN_API QuorrinPresenter presenterFor(GtkWindow* window) noexcept;

}  // namespace quorrin
