#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/indicator.h"
#include "platform/time.h"
#include "platform/touch.h"
#include "platform/transport_error.h"

// Everything in this header belongs to the main thread.

namespace quorrin {

/// In points.
struct Size {
  double width = 0;
  double height = 0;

  bool operator==(const Size&) const = default;
};

/// A window of the app that a dialog is shown over. It does not keep that window alive, and may be
/// released on any thread.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual bool isAlive() const = 0;
};

/// A web view with scripts on, no scrolling and a clear background. Destroying it stops its load.
class WebView {
 public:
  virtual ~WebView() = default;

  /// An empty `baseUrl` gives the page no origin.
  virtual void loadHtml(const std::string& html, const std::string& baseUrl) = 0;
  /// Fails with `timedOut` when no answer has begun within `timeout`.
  virtual void loadUrl(const std::string& url, Duration timeout) = 0;
  /// Runs `script` in the main frame and ignores what comes of it. Before the first load has begun there is
  /// only a blank page, and the script is dropped.
  virtual void evaluate(const std::string& script) = 0;
};

/// What happens in a dialog's window. No call comes from inside a call to the window or its web view,
/// none comes after the window is destroyed, and any of them may destroy it.
class DialogEvents {
 public:
  virtual ~DialogEvents() = default;

  /// The window is on screen.
  virtual void didAppear() = 0;
  /// The window manager asked to close the window, or the app's window went away under it.
  virtual void didRequestClose() = 0;
  /// A click or a tap outside the card's frame.
  virtual void didTapMask() = 0;
  /// A press, or a move while pressed, anywhere in the window. The page gets it undisturbed.
  virtual void didTouch(const Touch& touch) = 0;

  /// A load of the main frame succeeded.
  virtual void didFinishNavigation() = 0;
  /// A load of the main frame failed: `provisional` when it did so before any of the page arrived.
  virtual void didFailNavigation(const TransportError& error, bool provisional) = 0;
  virtual void webContentProcessDidTerminate() = 0;
  /// A frame posted a string to the message handler; other values are dropped. The page cannot forge
  /// `fromMainFrame`.
  virtual void didReceiveMessage(const std::string& body, bool fromMainFrame) = 0;
};

/// How long a revealed card waits for its page to draw, unless its layout says otherwise.
constexpr auto kFirstDrawingLimit = 250ms;

struct DialogLayout {
  struct Shadow {
    Color color;
    double offsetY = 0;
    double radius = 0;
  };

  /// For a backend whose windows can each have their own appearance.
  bool dark = false;
  Color maskColor;
  Color cardColor;
  Size cardSize;
  double cornerRadius = 0;
  Shadow shadow;
  /// Centred on the mask, and hidden at first.
  std::optional<Indicator> indicator;
  /// Pages post to `window.webkit.messageHandlers.<name>`.
  std::string messageHandlerName;
  /// Where a page draws a frame or more after it changes: how long a revealed card waits for that drawing
  /// before it shows without it.
  Duration firstDrawingLimit = kFirstDrawingLimit;
};

/// A modal, masked window with a card in its centre that holds a web view. The card is invisible until
/// it is revealed, but its page is laid out at the card's size. Destroying the object closes the window.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  virtual WebView& webView() = 0;

  /// Shows the card and its shadow at once, and gives it the keyboard.
  virtual void revealCard() = 0;
  /// Takes any size, and draws the card no larger than the window.
  virtual void resizeCard(Size size, Duration animation) = 0;
  /// The clear layer beneath the page that marks the card as busy.
  virtual void setLoadingViewVisible(bool visible) = 0;

  /// Fades the indicator in and announces its label. Unless `animated`, it stands still.
  virtual void showIndicator(bool animated, Duration fade) = 0;
  virtual void hideIndicator() = 0;
};

class Ui {
 public:
  virtual ~Ui() = default;

  /// The appearance of the presenter's window, or the system's when `presenter` is null. Never waits: the
  /// system's is what is known of it so far.
  virtual bool prefersDark(const Presenter* presenter) = 0;
  /// Starts to read, in the background, the system's appearance and to follow its changes, so that it is
  /// known by the time a dialog opens. Returns at once.
  virtual void watchSystemAppearance() = 0;
  virtual bool reducesMotion() = 0;

  /// A web view that is never shown. Null when there is no display.
  virtual std::unique_ptr<WebView> makeHiddenWebView() = 0;

  /// Opens a dialog over the presenter's window, or over the screen when `presenter` is null or gone.
  /// Its web view takes over the running web process of `warm`, a hidden web view that may be null and
  /// may be destroyed right afterwards. The window holds `events` for as long as it lives. Null when there
  /// is no display.
  virtual std::unique_ptr<DialogWindow> openDialog(const Presenter* presenter, const DialogLayout& layout,
                                                   WebView* warm, std::shared_ptr<DialogEvents> events) = 0;

  /// Hands a link to the app that handles its scheme. Never opens a local file or runs a program by name.
  virtual void openUrl(const std::string& url) = 0;
};

Ui& systemUi();

}  // namespace quorrin
