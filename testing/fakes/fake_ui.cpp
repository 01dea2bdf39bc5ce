/*
 * Plays the screen by writing what windows and web views are told into records that a test reads.
 * `FakeUi` lists each record and shares it with the view or window it returns, so the record
 * outlives them. Destroying the web view marks its record as closed, and from then on a dialog's
 * record delivers no events.
 */
#include "testing/fakes/fake_ui.h"

#include <algorithm>
#include <utility>

namespace quorrin {
namespace {

class FakeWebView final : public WebView {
 public:
  explicit FakeWebView(std::shared_ptr<FakePage> page) : page_(std::move(page)) {}
  // This closes dialogs too: a window owns its web view, so destroying the window ends up here.
  ~FakeWebView() override { page_->isOpen = false; }

  void loadHtml(const std::string& html, const std::string& baseUrl) override {
    page_->loads.push_back({.url = baseUrl, .html = html});
  }

  void loadUrl(const std::string& url, Duration timeout) override {
    page_->loads.push_back({.url = url, .timeout = timeout});
  }

  void evaluate(const std::string& script) override { page_->scripts.push_back(script); }

 private:
  std::shared_ptr<FakePage> page_;
};

class FakeWindow final : public DialogWindow {
 public:
  /// Holds `events` as a real window would, while it lives.
  FakeWindow(const std::shared_ptr<FakeDialog>& dialog, std::shared_ptr<DialogEvents> events)
      : dialog_(*dialog), webView_(dialog), events_(std::move(events)) {}

  WebView& webView() override { return webView_; }
  void revealCard() override { dialog_.cardRevealed = true; }
  void setLoadingViewVisible(bool visible) override { dialog_.loadingViewVisible = visible; }
  void hideIndicator() override { dialog_.indicatorVisible = false; }

  void resizeCard(Size size, Duration animation) override {
    dialog_.cardSize = size;
    dialog_.lastResizeAnimation = animation;
  }

  void showIndicator(bool animated, Duration fade) override {
    dialog_.indicatorVisible = true;
    dialog_.indicatorAnimated = animated;
    dialog_.indicatorFade = fade;
  }

 private:
  // A plain reference is enough, because `webView_` shares ownership of the same dialog.
  FakeDialog& dialog_;
  FakeWebView webView_;
  // Not called from here. Holding it keeps the dialog's weak pointer alive, so the window's end
  // also ends the events unless something else owns them.
  std::shared_ptr<DialogEvents> events_;
};

}  // namespace

bool FakeUi::hasOpenDialog() const {
  return std::ranges::any_of(dialogs, [](const auto& each) { return each->isOpen; });
}

bool FakeUi::prefersDark(const Presenter* presenter) {
  // The cast requires that any presenter given to this fake is a `FakePresenter`.
  return presenter ? static_cast<const FakePresenter*>(presenter)->dark : systemIsDark;
}

std::unique_ptr<WebView> FakeUi::makeHiddenWebView() {
  if (!hasDisplay) return nullptr;
  return std::make_unique<FakeWebView>(hiddenPages.emplace_back(std::make_shared<FakePage>()));
}

std::unique_ptr<DialogWindow> FakeUi::openDialog(const Presenter* presenter, const DialogLayout& layout,
                                                 WebView* warm, std::shared_ptr<DialogEvents> events) {
  if (!hasDisplay) return nullptr;
  // A reference into the vector, valid only until another dialog is added.
  const auto& opened = dialogs.emplace_back(std::make_shared<FakeDialog>());
  opened->presenter = presenter;
  opened->layout = layout;
  // Only the presence of a warm view is noted; the window makes a web view of its own.
  opened->startedWarm = warm != nullptr;
  opened->cardSize = layout.cardSize;
  // Stores a weak pointer, and has to come before the move below empties `events`.
  opened->events = events;
  return std::make_unique<FakeWindow>(opened, std::move(events));
}

}  // namespace quorrin
