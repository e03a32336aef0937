/*
 * Mirrors the shell's main menu into a GMenu, which gives the labels, and an action group, which
 * gives the behaviour; the two are joined by action names made from entry ids. A press on the bar
 * runs refresh, which opens the menus in the model, rebuilds if the signature differs from the
 * built one, and then copies the enabled states. Choosing an entry goes from its action through
 * items_ back to the MenuItem, whose owning menu performs it. The window holding the bar needs
 * insertActions, or the names resolve to nothing.
 */
#include "Platform/ShellGtk/GtkMenuBar.h"

#include <gtk/gtk.h>

#include <functional>

#include <fmt/format.h>

#include "Platform/Shell/Menu.h"
#include "Platform/Shell/MenuItem.h"
#include "Platform/ShellGtk/GtkSignal.h"

namespace platform::shell::gtk {

namespace {

// Every menu under the main one, the main one first.
void eachMenu(Menu& menu, const std::function<void(Menu&)>& visit) {
  // The visit comes before the walk over the items, so when it replaces them, as opening a menu
  // may, the walk descends into the new ones.
  visit(menu);
  for (const auto& item : menu.items())
    if (item->hasSubmenu()) eachMenu(*item->submenu(), visit);
}

}  // namespace

GtkMenuBar::GtkMenuBar(std::shared_ptr<Menu> mainMenu) : menu_(std::move(mainMenu)) {
  actions_ = g_simple_action_group_new();
  model_ = g_menu_new();
  build();
  bar_ = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(model_));
  // A new widget's reference is floating; sinking it makes this object an owner, which the
  // destructor's unref balances.
  g_object_ref_sink(bar_);
  // Before GTK opens a menu: a press on the bar, seen before the bar's own handling.
  GtkGesture* press = gtk_gesture_click_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
  g_signal_connect(press, "pressed", callback([](GtkGestureClick*, int, double, double, gpointer data) {
                     static_cast<GtkMenuBar*>(data)->refresh();
                   }),
                   this);
  // The widget takes over the gesture's reference, so it is not released here.
  gtk_widget_add_controller(bar_, GTK_EVENT_CONTROLLER(press));
  // build leaves every action enabled, so this first refresh is what applies the entries' real
  // states.
  refresh();
}

// The press gesture and the actions carry a raw pointer to this object, and others may hold
// references to the widget or the group beyond its life, so every such handler is disconnected
// before the references are dropped.
GtkMenuBar::~GtkMenuBar() {
  GListModel* controllers = gtk_widget_observe_controllers(bar_);
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    GObject* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    g_signal_handlers_disconnect_by_data(controller, this);
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  gchar** names = g_action_group_list_actions(G_ACTION_GROUP(actions_));
  for (gchar** name = names; name && *name; ++name) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions_), *name);
    g_signal_handlers_disconnect_by_data(action, this);
  }
  g_strfreev(names);
  if (GtkWidget* parent = gtk_widget_get_parent(bar_)) {
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), bar_);
  }
  g_object_unref(bar_);
  g_object_unref(model_);
  g_object_unref(actions_);
}

std::string GtkMenuBar::actionName(const MenuItem& item) { return "item-" + std::to_string(item.id()); }

std::string GtkMenuBar::accelerator(const MenuItem& item) {
  const std::string& key = item.keyEquivalent();
  // Just a single-byte key gets an accelerator; an empty or longer one gives an empty text, and
  // build then sets no attribute.
  if (key.size() != 1) return {};
  const KeyModifierMask mask = item.keyEquivalentModifierMask();
  std::string text;
  // Linux's shortcuts take Control where the model's take Command.
  if ((mask & KeyModifierMask::command) != KeyModifierMask::none || (mask & KeyModifierMask::control) != KeyModifierMask::none)
    text += "<Control>";
  if ((mask & KeyModifierMask::option) != KeyModifierMask::none) text += "<Alt>";
  if ((mask & KeyModifierMask::shift) != KeyModifierMask::none) text += "<Shift>";
  const char c = key[0];
  if (c == ',') return text + "comma";
  if (c == '.') return text + "period";
  if (c == '?') return text + "question";
  // Letters are lowered because Shift is already spelled out: key "S" with command and shift gives
  // "<Control><Shift>s".
  return text + std::string(1, char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
}

// What the bar shows, so that a change made by a delegate is noticed.
std::string GtkMenuBar::signature() const {
  // Ids are included, so entries made afresh under new ids count as a change even with equal
  // titles. A menu "File" with entry 7, "Open", key "o", gives "[File|7Openo]", or
  // "[File|7hOpeno]" when the entry is hidden. Enabled states are left out because refresh updates
  // them without a rebuild.
  std::string text;
  eachMenu(*menu_, [&](Menu& menu) {
    text += "[" + menu.title();
    for (const auto& item : menu.items())
      text += fmt::format("|{}{}{}{}", item->id(), item->isHidden() ? "h" : "", item->title(), item->keyEquivalent());
    text += "]";
  });
  return text;
}

void GtkMenuBar::build() {
  // The model is emptied and refilled in place, since the bar was created on this very object and
  // follows its changes.
  g_menu_remove_all(model_);
  gchar** names = g_action_group_list_actions(G_ACTION_GROUP(actions_));
  for (gchar** name = names; name && *name; ++name) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions_), *name);
    g_signal_handlers_disconnect_by_data(action, this);
    g_action_map_remove_action(G_ACTION_MAP(actions_), *name);
  }
  g_strfreev(names);
  items_.clear();

  // Returns a new reference that the caller must release after appending the menu, which takes its
  // own.
  std::function<GMenu*(Menu&)> fill = [&](Menu& menu) {
    GMenu* gmenu = g_menu_new();
    GMenu* section = g_menu_new();
    const auto closeSection = [&] {
      // Empty sections are dropped, so leading, trailing and repeated separators leave no trace:
      // separator, A, separator, separator, B becomes the two sections A and B.
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) g_menu_append_section(gmenu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const auto& item : menu.items()) {
      if (item->isHidden()) continue;
      if (item->isSeparator()) {
        closeSection();
        continue;
      }
      // An entry with a submenu gets no action and no place in items_; only the entries inside it
      // do.
      if (item->hasSubmenu()) {
        GMenu* sub = fill(*item->submenu());
        g_menu_append_submenu(section, item->title().c_str(), G_MENU_MODEL(sub));
        g_object_unref(sub);
        continue;
      }
      const std::string name = actionName(*item);
      GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
      items_[item->id()] = item;
      // The action carries the id rather than a pointer to the entry, so the handler can find out
      // through items_ whether the entry is still known.
      g_object_set_data(G_OBJECT(action), "strevio-item", reinterpret_cast<gpointer>(static_cast<uintptr_t>(item->id())));
      g_signal_connect(action, "activate", callback([](GSimpleAction* action, GVariant*, gpointer data) {
                         auto& bar = *static_cast<GtkMenuBar*>(data);
                         const auto id = static_cast<uint64_t>(
                             reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(action), "strevio-item")));
                         const auto found = bar.items_.find(id);
                         if (found == bar.items_.end()) return;
                         // This shared pointer keeps the entry alive while its action runs, even
                         // if items_ is cleared meanwhile.
                         std::shared_ptr<MenuItem> chosen = found->second;
                         // Another bar over the same main menu opened the menus since this one was built, and a
                         // delegate made the entries afresh: the entry now showing the same title and action
                         // stands in for the one chosen.
                         if (!chosen->menu()) chosen = bar.liveEntryLike(*chosen);
                         if (Menu* owner = chosen ? chosen->menu() : nullptr) {
                           // Validated once more at this point, as the entry's state may have
                           // changed since the last refresh.
                           if (Menu::validate(*chosen)) owner->performActionForItem(*chosen);
                         }
                       }),
                       this);
      g_action_map_add_action(G_ACTION_MAP(actions_), G_ACTION(action));
      g_object_unref(action);
      GMenuItem* entry = g_menu_item_new(item->title().c_str(), (std::string(actionPrefix) + "." + name).c_str());
      const std::string accel = accelerator(*item);
      if (!accel.empty()) g_menu_item_set_attribute(entry, "accel", "s", accel.c_str());
      g_menu_append_item(section, entry);
      g_object_unref(entry);
    }
    closeSection();
    // closeSection leaves a fresh empty section behind each time, and the last one is released
    // here.
    g_object_unref(section);
    return gmenu;
  };
  // The main menu's entries are the bar's menus.
  for (const auto& item : menu_->items()) {
    if (item->isHidden() || !item->hasSubmenu()) continue;
    GMenu* sub = fill(*item->submenu());
    // The submenu's own title wins, and the entry's title is used only when that one is empty.
    g_menu_append_submenu(model_, (item->submenu()->title().empty() ? item->title() : item->submenu()->title()).c_str(),
                          G_MENU_MODEL(sub));
    g_object_unref(sub);
  }
  builtSignature_ = signature();
}

// The first match in menu order wins, so entries sharing both title and action cannot be told
// apart; null when nothing matches.
std::shared_ptr<MenuItem> GtkMenuBar::liveEntryLike(const MenuItem& gone) const {
  std::shared_ptr<MenuItem> like;
  eachMenu(*menu_, [&](Menu& menu) {
    for (const auto& item : menu.items())
      if (!like && !item->isSeparator() && !item->hasSubmenu() && item->title() == gone.title() &&
          item->action() == gone.action())
        like = item;
  });
  return like;
}

void GtkMenuBar::refresh() {
  // Opening must come first, because it may replace entries and change their state, which the
  // signature and the enabled flags below then read.
  eachMenu(*menu_, [](Menu& menu) { menu.open(); });
  if (signature() != builtSignature_) build();
  for (const auto& [id, item] : items_) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(actions_), actionName(*item).c_str());
    if (action) g_simple_action_set_enabled(G_SIMPLE_ACTION(action), item->isEnabled());
  }
}

// Read from the built model rather than the shell menu, so changes made since the last build do
// not show.
std::vector<std::string> GtkMenuBar::menuTitles() const {
  std::vector<std::string> titles;
  for (int i = 0; i < g_menu_model_get_n_items(G_MENU_MODEL(model_)); ++i) {
    char* label = nullptr;
    if (g_menu_model_get_item_attribute(G_MENU_MODEL(model_), i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) {
      titles.emplace_back(label);
      g_free(label);
    }
  }
  return titles;
}

// Inserting once is enough: build changes the contents of this same group and never replaces it.
void GtkMenuBar::insertActions(GtkWidget* window) const {
  gtk_widget_insert_action_group(window, actionPrefix, G_ACTION_GROUP(actions_));
}

}  // namespace platform::shell::gtk
