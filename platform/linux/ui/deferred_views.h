#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/glib_owned.h"
#include "platform/linux/ui/connections.h"
#include "platform/linux/ui/event_sender.h"
#include "platform/linux/ui/web_module.h"
#include "platform/ui.h"

// The library's views, which stand in for the web module's own until that has been loaded. What is asked of
// one before then is handed on afterwards, in the order asked. Main thread only.

namespace quorrin {

/// A hidden web view, which loads the module once a display is open: for an app that has yet to start GTK,
/// once it has. Where no module can be loaded, it does nothing: nobody waits for a hidden view.
class DeferredWebView final : public WebView {
 public:
  DeferredWebView();

  /// The module's view; null until it has arrived.
  WebView* arrived() const { return state_->view.get(); }

  void loadHtml(const std::string& html, const std::string& baseUrl) override;
  void loadUrl(const std::string& url, Duration timeout) override;
  void evaluate(const std::string& script) override;

 private:
  using Call = std::function<void(WebView&)>;

  struct State {
    std::unique_ptr<WebView> view;
    std::vector<Call> waiting;
    /// Set once the module is asked for.
    bool loading = false;
    /// Set when no module could be loaded.
    bool absent = false;
  };

  static void start(const std::shared_ptr<State>& started);
  void call(Call call);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  /// Until a display opens.
  Connections displayOpened_;
};

/// A dialog's window, which opens once the module has arrived and has started the web engine: at once, when
/// that has happened already. Where no module can be loaded, each load of its page fails before any of the
/// page arrives, as where the page's host cannot be reached.
class DeferredDialogWindow final : public DialogWindow {
 public:
  /// `parent` is a mapped window or null. `warm` is the module's hidden view or null, and is taken up only by
  /// a window that opens within this call.
  DeferredDialogWindow(GtkWindow* parent, DialogLayout layout, WebView* warm,
                       std::shared_ptr<DialogEvents> events);

  WebView& webView() override { return page_; }
  void revealCard() override;
  void resizeCard(Size size, Duration animation) override;
  void setLoadingViewVisible(bool visible) override;
  void showIndicator(bool animated, Duration fade) override;
  void hideIndicator() override;

 private:
  using Call = std::function<void(DialogWindow&)>;

  /// The window's web view, which is there from the start.
  class Page final : public WebView {
   public:
    explicit Page(DeferredDialogWindow& window) : window_(window) {}

    void loadHtml(const std::string& html, const std::string& baseUrl) override;
    void loadUrl(const std::string& url, Duration timeout) override;
    void evaluate(const std::string& script) override;

   private:
    DeferredDialogWindow& window_;
  };

  struct State {
    State(GtkWindow* over, DialogLayout shape, WebView* warmView, std::shared_ptr<DialogEvents> listener);

    OwnedObject<GtkWindow> parent;
    DialogLayout layout;
    WebView* warm;
    std::shared_ptr<DialogEvents> events;
    EventSender sender;

    std::unique_ptr<DialogWindow> window;
    std::vector<Call> waiting;
    int waitingLoads = 0;
    /// Set when there will never be a window, and why.
    std::optional<std::string> failure;

    void open(WebModule& module);
    void fail(std::string why);
    void failLoad() const;
  };

  void call(Call call, bool isLoad = false);

  std::shared_ptr<State> state_;
  Page page_{*this};
};

}  // namespace quorrin
