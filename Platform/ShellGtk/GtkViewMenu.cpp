#include "Platform/ShellGtk/GtkViewMenu.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "Platform/ShellGtk/GtkSignal.h"

namespace platform::shell::gtk {

namespace {

// Popover menus read an underscore as a mnemonic mark; a title shows as it is written.
std::string labelOf(const std::string& title) {
  std::string label;
  for (const char c : title) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

}  // namespace

// What an action or the popover's closing needs to reach the menu that made them.
struct GtkViewMenu::Pending {
  std::weak_ptr<GtkViewMenu*> menu;
  unsigned generation;
  std::size_t index;
};

GtkViewMenu::GtkViewMenu(GtkWidget* parent, ui::ViewInteractionSession& session)
    : parent_(parent), session_(session), self_(std::make_shared<GtkViewMenu*>(this)) {
  session_.setMenuHost(this);
}

GtkViewMenu::~GtkViewMenu() {
  self_.reset();
  session_.setMenuHost(nullptr);
  session_.closeMenu();
  removePopover();
}

bool GtkViewMenu::isShowing() const { return popover_ && gtk_widget_get_visible(popover_); }

void GtkViewMenu::removePopover() {
  if (!popover_) return;
  g_signal_handler_disconnect(popover_, closedHandler_);
  gtk_widget_unparent(popover_);
  g_object_unref(popover_);
  popover_ = nullptr;
}

void GtkViewMenu::showMenu(const ui::ViewMenu& menu) {
  removePopover();
  const unsigned generation = ++generation_;
  chosen_.reset();
  settleQueued_ = false;

  // A menu that marks a selection shows its items as radio items: each action keeps "<index>" as its state
  // when checked (none otherwise) and the item targets its own index. A checkmark symbol beside a title marks
  // it as well: popover menus show no symbols, only their own marks.
  const auto marked = [](const ui::MenuItem& item) { return item.checked || item.symbolName == "checkmark"; };
  const bool marksSelection = std::any_of(menu.items.begin(), menu.items.end(), marked);
  GSimpleActionGroup* actions = g_simple_action_group_new();
  GMenu* model = g_menu_new();
  GMenu* section = g_menu_new();
  const auto closeSection = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
      g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
    section = g_menu_new();
  };
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const ui::MenuItem& item = menu.items[i];
    if (item.isDivider) {
      closeSection();
      continue;
    }
    const std::string name = "item-" + std::to_string(i);
    const std::string target = std::to_string(i);
    GSimpleAction* action = marksSelection
                                ? g_simple_action_new_stateful(name.c_str(), G_VARIANT_TYPE_STRING,
                                                               g_variant_new_string(marked(item) ? target.c_str() : ""))
                                : g_simple_action_new(name.c_str(), nullptr);
    g_simple_action_set_enabled(action, item.enabled);
    g_signal_connect_data(
        action, "activate", callback([](GSimpleAction*, GVariant*, gpointer data) {
          const auto& pending = *static_cast<Pending*>(data);
          const auto menu = pending.menu.lock();
          if (!menu || (*menu)->generation_ != pending.generation) return;
          (*menu)->chosen_ = pending.index;
          (*menu)->settleLater();
        }),
        new Pending{self_, generation, i}, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); },
        GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
    g_object_unref(action);
    const std::string detailed = std::string(actionPrefix) + "." + name;
    GMenuItem* entry = g_menu_item_new(labelOf(item.title).c_str(), nullptr);
    if (marksSelection)
      g_menu_item_set_action_and_target_value(entry, detailed.c_str(), g_variant_new_string(target.c_str()));
    else
      g_menu_item_set_action_and_target_value(entry, detailed.c_str(), nullptr);
    g_menu_append_item(section, entry);
    g_object_unref(entry);
  }
  closeSection();
  g_object_unref(section);

  popover_ = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
  g_object_ref_sink(popover_);
  g_object_unref(model);
  gtk_widget_insert_action_group(popover_, actionPrefix, G_ACTION_GROUP(actions));
  g_object_unref(actions);
  gtk_widget_set_parent(popover_, parent_);
  const GdkRectangle anchor{int(std::floor(menu.anchor.minX())), int(std::floor(menu.anchor.minY())),
                            std::max(1, int(std::ceil(menu.anchor.width()))),
                            std::max(1, int(std::ceil(menu.anchor.height())))};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover_), &anchor);
  gtk_popover_set_position(GTK_POPOVER(popover_), GTK_POS_BOTTOM);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover_), FALSE);
  closedHandler_ = g_signal_connect_data(
      popover_, "closed", callback([](GtkPopover*, gpointer data) {
        const auto& pending = *static_cast<Pending*>(data);
        const auto menu = pending.menu.lock();
        if (menu && (*menu)->generation_ == pending.generation) (*menu)->settleLater();
      }),
      new Pending{self_, generation, 0}, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); },
      GConnectFlags(0));
  gtk_popover_popup(GTK_POPOVER(popover_));
}

void GtkViewMenu::hideMenu() {
  // The session closed the menu: the popover goes; what it then reports finds the session's menu closed.
  if (isShowing()) gtk_popover_popdown(GTK_POPOVER(popover_));
}

void GtkViewMenu::settleLater() {
  // GTK closes the popover and runs the chosen item's action in one click, in either order: both are in once
  // the main loop is idle again.
  if (settleQueued_) return;
  settleQueued_ = true;
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        const auto& pending = *static_cast<Pending*>(data);
        const auto menu = pending.menu.lock();
        if (!menu || (*menu)->generation_ != pending.generation) return G_SOURCE_REMOVE;
        GtkViewMenu& self = **menu;
        self.settleQueued_ = false;
        const std::optional<std::size_t> chosen = std::exchange(self.chosen_, std::nullopt);
        if (self.isShowing()) gtk_popover_popdown(GTK_POPOVER(self.popover_));
        if (chosen)
          self.session_.chooseMenuItem(*chosen);
        else
          self.session_.closeMenu();
        return G_SOURCE_REMOVE;
      },
      new Pending{self_, generation_, 0}, [](gpointer data) { delete static_cast<Pending*>(data); });
}

}  // namespace platform::shell::gtk
