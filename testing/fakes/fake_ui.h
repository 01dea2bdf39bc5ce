#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace quorrin {

/// A window of the app.
struct FakePresenter final : Presenter {
  bool alive = true;
  bool dark = false;

  bool isAlive() const override { return alive; }
};

/// What a web view has been told. It outlives the web view.
struct FakePage {
  /// A URL with its time limit, or a text with its base URL.
  struct Load {
    std::string url;
    std::string html;
    Duration timeout{};
  };

  bool isOpen = true;
  std::vector<Load> loads;
  std::vector<std::string> scripts;
};

/// What a dialog's window shows, and the way to play its page and its user. It outlives the window;
/// whatever is played after that is lost, as it would be on a real screen.
struct FakeDialog : FakePage {
  const Presenter* presenter = nullptr;
  DialogLayout layout;
  bool startedWarm = false;

  Size cardSize;
  Duration lastResizeAnimation{};
  bool cardRevealed = false;
  bool loadingViewVisible = false;
  bool indicatorVisible = false;
  bool indicatorAnimated = false;
  Duration indicatorFade{};

  std::weak_ptr<DialogEvents> events;

  void appear() const { play(&DialogEvents::didAppear); }
  void requestClose() const { play(&DialogEvents::didRequestClose); }
  void tapMask() const { play(&DialogEvents::didTapMask); }
  void touch(const Touch& touch) const { play(&DialogEvents::didTouch, touch); }

  void finishLoad() const { play(&DialogEvents::didFinishNavigation); }
  void failLoad(TransportError::Code code = TransportError::Code::cannotConnectToHost,
                bool provisional = true) const {
    play(&DialogEvents::didFailNavigation, TransportError(code, "The load failed", false), provisional);
  }
  void killWebProcess() const { play(&DialogEvents::webContentProcessDidTerminate); }
  void post(const std::string& body, bool fromMainFrame = true) const {
    play(&DialogEvents::didReceiveMessage, body, fromMainFrame);
  }

 private:
  template <class Event, class... Args>
  void play(Event event, const Args&... args) const {
    if (const auto listener = events.lock(); listener && isOpen) ((*listener).*event)(args...);
  }
};

/// A screen that remembers every window and hidden web view that it was asked for.
class FakeUi final : public Ui {
 public:
  bool hasDisplay = true;
  bool systemIsDark = false;
  bool motionIsReduced = false;
  bool isWatchingAppearance = false;

  std::vector<std::shared_ptr<FakeDialog>> dialogs;
  std::vector<std::shared_ptr<FakePage>> hiddenPages;
  std::vector<std::string> openedUrls;

  /// The newest dialog, open or not. Throws when there has been none.
  FakeDialog& dialog() const { return *dialogs.at(dialogs.size() - 1); }
  bool hasOpenDialog() const;

  bool prefersDark(const Presenter* presenter) override;
  void watchSystemAppearance() override { isWatchingAppearance = true; }
  bool reducesMotion() override { return motionIsReduced; }
  std::unique_ptr<WebView> makeHiddenWebView() override;
  std::unique_ptr<DialogWindow> openDialog(const Presenter* presenter, const DialogLayout& layout,
                                           WebView* warm, std::shared_ptr<DialogEvents> events) override;
  void openUrl(const std::string& url) override { openedUrls.push_back(url); }
};

}  // namespace quorrin
