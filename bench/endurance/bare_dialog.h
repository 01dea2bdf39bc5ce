#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

// Dialogs of WebKitGTK alone, made as the SDK makes its own: a web context of their own with a persistent
// store, the same settings, one web process held by a blank page, a hidden warm view in it that each dialog's
// view is related to and that is then let go, a new user content manager for each view with a message
// handler and its scripts in a private world, and a window with an overlay around the view. They run scripts
// in their pages where the SDK does. What they keep is WebKit's own. Main thread only.

namespace quorrin {

/// One dialog, which loads a page that says "ready" through the message handler once it has laid itself out.
class BareDialog {
 public:
  /// Makes the engine on first use, its store in `folder`, its pages reaching the network through `proxyUrl`.
  BareDialog(const std::filesystem::path& folder, const std::string& proxyUrl);
  BareDialog(const BareDialog&) = delete;
  BareDialog& operator=(const BareDialog&) = delete;
  /// Destroys the window and its view, whatever either is doing.
  ~BareDialog();

  bool isReady() const { return isReady_; }

 private:
  static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void received(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);

  GtkWidget* window_;
  GtkWidget* view_;
  bool hasBegunLoading_ = false;
  bool isReady_ = false;
};

}  // namespace quorrin
