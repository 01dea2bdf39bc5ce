/*
 * Builds a fixed sign-in form from an inline GtkBuilder description, shows it and returns its
 * window, which the demo then gives to the SDK's presenter. No signal is connected, so pressing
 * the button starts nothing.
 */
#include "login_window.h"

namespace demo {
namespace {

// openLoginWindow looks up the ids "window" and "signIn" by name, so change them in both places.
// The label's Pango tags are escaped because the XML parser reads this text first.
constexpr const char* kLayout = R"(
<interface>
  <object class="GtkWindow" id="window">
    <property name="title">Quorrin demo</property>
    <property name="default-width">560</property>
    <property name="default-height">520</property>
    <property name="window-position">center</property>
    <child>
      <object class="GtkBox">
        <property name="orientation">vertical</property>
        <property name="spacing">12</property>
        <property name="margin">48</property>
        <child>
          <object class="GtkLabel">
            <property name="label">&lt;span size="xx-large" weight="bold"&gt;Welcome back&lt;/span&gt;</property>
            <property name="use-markup">true</property>
            <property name="margin-bottom">12</property>
          </object>
        </child>
        <child>
          <object class="GtkEntry"><property name="text">ada@example.com</property></object>
        </child>
        <child>
          <object class="GtkEntry">
            <property name="text">not a real password</property>
            <property name="visibility">false</property>
          </object>
        </child>
        <child>
          <object class="GtkButton" id="signIn">
            <property name="label">Signing in…</property>
            <style><class name="suggested-action"/></style>
          </object>
          <packing><property name="pack-type">end</property></packing>
        </child>
      </object>
    </child>
  </object>
</interface>)";

}  // namespace

GtkWindow* openLoginWindow(bool dark) {
  // Unlike gtk_init, this returns false without a display and does not end the process. The
  // settings below need GTK to be initialised.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  if (dark) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  // The builder is released on return. The window outlives it, because GTK holds its own reference
  // to each toplevel.
  g_autoptr(GtkBuilder) builder = gtk_builder_new_from_string(kLayout, -1);
  GtkWidget* const window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
  // Otherwise GTK would focus the first entry when the window is shown.
  gtk_widget_grab_focus(GTK_WIDGET(gtk_builder_get_object(builder, "signIn")));
  gtk_widget_show_all(window);
  return GTK_WINDOW(window);
}

}  // namespace demo
