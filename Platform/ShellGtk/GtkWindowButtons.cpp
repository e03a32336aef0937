/*
 * Puts a window's content inside an overlay, lays GTK's window controls over its top-left corner,
 * and sends their presses to the model window through a private action group. Showing or hiding
 * adds or removes the controls as an overlay child, and each such call first rebuilds the button
 * layout from the desktop setting and the window's style. While the overlay is realized, its frame
 * clock triggers a measurement after each paint, which hands the buttons' rectangles to the
 * window. The object keeps its own references to the overlay, the controls and the clock, so its
 * destructor must detach them in order.
 */
#include "Platform/ShellGtk/GtkWindowButtons.h"

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <sstream>
#include <vector>

#include "Platform/Shell/Window.h"
#include "Platform/Shell/WindowStyleMask.h"
#include "Platform/ShellGtk/GtkSignal.h"

namespace platform::shell::gtk {

namespace {

// The decoration layout's names of the model's three buttons, in the model's order.
constexpr std::array<const char*, 3> kButtonNames{"close", "minimize", "maximize"};
// Clear of the window's rounded corner, as GTK's own header bar keeps them.
constexpr int kMargin = 6;

// Depth first, parent before children. The next sibling is read only after the visit, so a visitor
// must not remove the widget it is given.
void eachDescendant(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    visit(child);
    eachDescendant(child, visit);
  }
}

}  // namespace

GtkWindowButtons::GtkWindowButtons(Window& window, GtkWidget* content) : window_(window), content_(content) {
  overlay_ = gtk_overlay_new();
  g_object_ref_sink(overlay_);
  gtk_widget_set_hexpand(overlay_, TRUE);
  gtk_widget_set_vexpand(overlay_, TRUE);
  gtk_overlay_set_child(GTK_OVERLAY(overlay_), content_);

  controls_ = gtk_window_controls_new(GTK_PACK_START);
  // An own reference is needed because hiding removes the controls from the overlay, which drops
  // the overlay's reference; without this one they could not be added again.
  g_object_ref_sink(controls_);
  gtk_widget_set_halign(controls_, GTK_ALIGN_START);
  gtk_widget_set_valign(controls_, GTK_ALIGN_START);
  gtk_widget_set_margin_start(controls_, kMargin);
  gtk_widget_set_margin_top(controls_, kMargin);
  // The buttons act on the model, which tells the desktop: the window's own actions of the same names would go to
  // the desktop past it.
  GSimpleActionGroup* actions = g_simple_action_group_new();
  // The handler's user data is already taken by this object, so the function to run travels on the
  // action itself. It must be a plain function pointer, which a lambda with captures cannot
  // become.
  const auto add = [actions, this](const char* name, void (*act)(Window&)) {
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    g_object_set_data(G_OBJECT(action), "strevio-act", reinterpret_cast<gpointer>(act));
    g_signal_connect(action, "activate", callback([](GSimpleAction* action, GVariant*, gpointer data) {
                       auto act =
                           reinterpret_cast<void (*)(Window&)>(g_object_get_data(G_OBJECT(action), "strevio-act"));
                       act(static_cast<GtkWindowButtons*>(data)->window_);
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
    g_object_unref(action);
  };
  add("close", [](Window& window) { window.close(); });
  add("minimize", [](Window& window) { window.performMiniaturize(); });
  add("toggle-maximized", [](Window& window) { window.performZoom(); });
  gtk_widget_insert_action_group(controls_, "window", G_ACTION_GROUP(actions));
  g_object_unref(actions);

  applyLayout();
  g_signal_connect(
      gtk_settings_get_default(), "notify::gtk-decoration-layout",
      callback([](GObject*, GParamSpec*, gpointer data) { static_cast<GtkWindowButtons*>(data)->applyLayout(); }),
      this);
  // A widget has a frame clock only while realized, so watching starts here and ends at unrealize,
  // and starts afresh if the overlay is realized again.
  g_signal_connect(overlay_, "realize", callback([](GtkWidget* widget, gpointer data) {
                     static_cast<GtkWindowButtons*>(data)->watchFrames(gtk_widget_get_frame_clock(widget));
                   }),
                   this);
  g_signal_connect(
      overlay_, "unrealize",
      callback([](GtkWidget*, gpointer data) { static_cast<GtkWindowButtons*>(data)->watchFrames(nullptr); }), this);
}

GtkWindowButtons::~GtkWindowButtons() {
  // The clock and the settings object can outlive this one, so their handlers go first. The
  // overlay's go before it leaves its parent, as the unrealize that follows would otherwise call
  // back in here.
  watchFrames(nullptr);
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  g_signal_handlers_disconnect_by_data(overlay_, this);
  // The model is left alone: the window may be going.
  if (shown_) gtk_overlay_remove_overlay(GTK_OVERLAY(overlay_), controls_);
  // The content widget goes back to its owner whole; the overlay leaves the window.
  gtk_overlay_set_child(GTK_OVERLAY(overlay_), nullptr);
  if (GtkWidget* parent = gtk_widget_get_parent(overlay_)) {
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), overlay_);
  }
  g_object_unref(controls_);
  g_object_unref(overlay_);
}

void GtkWindowButtons::setShown(bool shown) {
  applyLayout();  // the style may have changed
  if (shown == shown_) return;
  shown_ = shown;
  if (shown) {
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), controls_);
  } else {
    gtk_overlay_remove_overlay(GTK_OVERLAY(overlay_), controls_);
    window_.setStandardButtonPlaces(std::nullopt);
  }
  // While hidden this returns at once and the cleared places stand; when just shown, the controls
  // may not be mapped yet, and the next painted frame reports them.
  measure();
}

// Splits at commas and colons, then picks the known names in the model's order, each once:
// "icon:minimize,maximize,close" gives "close,minimize,maximize:", and an empty layout gives ":".
// The final colon puts everything on the start side.
std::string GtkWindowButtons::leadingLayout(const std::string& desktopLayout) {
  std::vector<std::string> names;
  std::string name;
  std::istringstream in(desktopLayout);
  for (char c; in.get(c);) {
    if (c == ',' || c == ':') {
      names.push_back(name);
      name.clear();
    } else if (c != ' ') {
      name += c;
    }
  }
  names.push_back(name);
  std::string layout;
  for (const char* button : kButtonNames) {
    for (const std::string& n : names) {
      if (n != button) continue;
      if (!layout.empty()) layout += ',';
      layout += button;
      break;
    }
  }
  return layout + ':';
}

// No value means the setting could not be read, whereas "None" means it was read and names no
// action the model has.
std::optional<std::string> GtkWindowButtons::doubleClickAction() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return std::nullopt;
  gchar* value = nullptr;
  g_object_get(settings, "gtk-titlebar-double-click", &value, nullptr);
  if (!value) return std::nullopt;
  const std::string action(value);
  g_free(value);
  if (action == "toggle-maximize") return "Maximize";
  if (action == "minimize") return "Minimize";
  return "None";
}

void GtkWindowButtons::applyLayout() {
  gchar* desktop = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-decoration-layout", &desktop, nullptr);
  std::string layout = leadingLayout(desktop ? desktop : "");
  g_free(desktop);
  // GTK leaves out close and maximise for a window that cannot be closed or resized; minimise the model decides.
  if ((window_.styleMask() & WindowStyle::miniaturizable) == 0) {
    // The forms with a comma come first so that no stray comma stays: "close,minimize,maximize:"
    // becomes "close,maximize:", "close,minimize:" becomes "close:", and "minimize:" becomes ":".
    for (const std::string name : {"minimize,", ",minimize", "minimize"}) {
      if (const auto at = layout.find(name); at != std::string::npos) {
        layout.erase(at, name.size());
        break;
      }
    }
  }
  gtk_window_controls_set_decoration_layout(GTK_WINDOW_CONTROLS(controls_), layout.c_str());
}

// Null stops the watching. The reference held on the clock keeps it valid for the disconnect, even
// after the overlay has let go of it.
void GtkWindowButtons::watchFrames(GdkFrameClock* clock) {
  if (clock_) {
    g_signal_handler_disconnect(clock_, paintHandler_);
    g_object_unref(clock_);
  }
  clock_ = clock;
  paintHandler_ = 0;
  if (!clock_) return;
  g_object_ref(clock_);
  // After each frame: the buttons are allocated by then, wherever the desktop's layout or a resize put them.
  paintHandler_ = g_signal_connect(
      clock_, "after-paint",
      callback([](GdkFrameClock*, gpointer data) { static_cast<GtkWindowButtons*>(data)->measure(); }), this);
}

void GtkWindowButtons::measure() {
  if (!shown_ || !gtk_widget_get_mapped(controls_)) return;
  Window::StandardButtonPlaces places;
  eachDescendant(controls_, [&](GtkWidget* widget) {
    // This return skips one widget only; the walk still goes down into its children.
    if (!GTK_IS_BUTTON(widget) || !gtk_widget_get_mapped(widget)) return;
    for (std::size_t index = 0; index < kButtonNames.size(); ++index) {
      if (!gtk_widget_has_css_class(widget, kButtonNames[index])) continue;
      graphene_rect_t bounds;
      // Bounds are relative to the content widget, not to the controls, so the margins are
      // included. A button without an area yet is left out.
      if (gtk_widget_compute_bounds(widget, content_, &bounds) && bounds.size.width > 0 && bounds.size.height > 0)
        places[index] = Rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    }
  });
  window_.setStandardButtonPlaces(places);
}

}  // namespace platform::shell::gtk
