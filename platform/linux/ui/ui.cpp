#include "platform/ui.h"

#include <gtk/gtk.h>

#include <string_view>
#include <utility>

#include "platform/linux/glib_owned.h"
#include "platform/linux/ui/deferred_views.h"
#include "platform/linux/ui/display.h"
#include "platform/linux/ui/external_url.h"
#include "platform/linux/ui/presenter.h"
#include "platform/linux/ui/widgets.h"

namespace quorrin {
namespace {

/// However a window came to be dark (its theme, a variant, the app's own style), its text is light.
bool looksDark(GtkWidget* window) {
  GtkStyleContext* const style = gtk_widget_get_style_context(window);
  GdkRGBA text{};
  gtk_style_context_get_color(style, gtk_style_context_get_state(style), &text);
  return 0.299 * text.red + 0.587 * text.green + 0.114 * text.blue > 0.5;
}

/// The desktop's dark style, which leaves the GTK 3 theme as it is.
bool desktopPrefersDark() {
  GSettingsSchemaSource* const schemas = g_settings_schema_source_get_default();
  const Owned<GSettingsSchema, g_settings_schema_unref> schema(
      schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE) : nullptr);
  if (!schema || !g_settings_schema_has_key(schema.get(), "color-scheme")) return false;
  const OwnedObject<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
  const OwnedText scheme(g_settings_get_string(settings.get(), "color-scheme"));
  return std::string_view(scheme.get()) == "prefer-dark";
}

class LinuxUi final : public Ui {
 public:
  bool prefersDark(const Presenter* presenter) override {
    if (!hasDisplay()) return false;
    if (GtkWindow* const window = windowOf(presenter)) return looksDark(GTK_WIDGET(window));
    return desktopPrefersDark() || looksDark(ownWidget(gtk_window_new(GTK_WINDOW_TOPLEVEL)).get());
  }

  bool reducesMotion() override {
    gboolean animates = TRUE;
    if (hasDisplay()) g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animates, nullptr);
    return !animates;
  }

  // WebKit lives in a module of its own, which the first of these two loads.
  std::unique_ptr<WebView> makeHiddenWebView() override {
    return hasDisplay() ? std::make_unique<DeferredWebView>() : nullptr;
  }

  std::unique_ptr<DialogWindow> openDialog(const Presenter* presenter, const DialogLayout& layout,
                                           WebView* warm, std::weak_ptr<DialogEvents> events) override {
    if (!hasDisplay()) return nullptr;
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
