#include "platform/ui.h"

#include <gtk/gtk.h>

#include <utility>

#include "platform/linux/glib_owned.h"
#include "platform/linux/ui/color_scheme.h"
#include "platform/linux/ui/deferred_views.h"
#include "platform/linux/ui/display.h"
#include "platform/linux/ui/external_url.h"
#include "platform/linux/ui/presenter.h"
#include "platform/linux/ui/widgets.h"

namespace quorrin {
namespace {

/// However a window came to be dark (its theme, a variant, the app's own style), its text is light. The text
/// of a window that has lost the keyboard, or that the app has made insensitive, is grey whatever its theme.
bool looksDark(GtkWidget* window) {
  constexpr auto kPassing = GTK_STATE_FLAG_BACKDROP | GTK_STATE_FLAG_INSENSITIVE;
  GtkStyleContext* const style = gtk_widget_get_style_context(window);
  const auto state = static_cast<GtkStateFlags>(gtk_style_context_get_state(style) & ~kPassing);
  GdkRGBA text{};
  gtk_style_context_save(style);
  gtk_style_context_set_state(style, state);
  gtk_style_context_get_color(style, state, &text);
  gtk_style_context_restore(style);
  return 0.299 * text.red + 0.587 * text.green + 0.114 * text.blue > 0.5;
}

class LinuxUi final : public Ui {
 public:
  bool prefersDark(const Presenter* presenter) override {
    // Until GTK is up, whoever starts it, only the desktop can tell.
    if (!hasDisplay()) return DesktopColorScheme::shared().prefersDark();
    if (GtkWindow* const window = windowOf(presenter)) return looksDark(GTK_WIDGET(window));
    return DesktopColorScheme::shared().prefersDark() ||
           looksDark(ownWidget(gtk_window_new(GTK_WINDOW_TOPLEVEL)).get());
  }

  void watchSystemAppearance() override { DesktopColorScheme::shared(); }

  bool reducesMotion() override {
    gboolean animates = TRUE;
    if (hasDisplay()) g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animates, nullptr);
    return !animates;
  }

  // WebKit lives in a module of its own, which the first of these two loads.
  std::unique_ptr<WebView> makeHiddenWebView() override {
    return mayHaveDisplay() ? std::make_unique<DeferredWebView>() : nullptr;
  }

  std::unique_ptr<DialogWindow> openDialog(const Presenter* presenter, const DialogLayout& layout,
                                           WebView* warm, std::shared_ptr<DialogEvents> events) override {
    // An app without GTK of its own gets it here, and only here: nothing else of the SDK needs a display.
    if (!openDisplay()) return nullptr;
    GtkWindow* const window = windowOf(presenter);
    GtkWindow* const parent = window && gtk_widget_get_mapped(GTK_WIDGET(window)) ? window : nullptr;
    WebView* const arrived = warm ? static_cast<DeferredWebView*>(warm)->arrived() : nullptr;
    return std::make_unique<DeferredDialogWindow>(parent, layout, arrived, std::move(events));
  }

  void openUrl(const std::string& url) override { openExternalUrl(url); }
};

}  // namespace

Ui& systemUi() {
  static auto& ui = *new LinuxUi;
  return ui;
}

}  // namespace quorrin
