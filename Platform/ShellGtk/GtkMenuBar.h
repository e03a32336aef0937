#pragma once
// The application's main menu as a GTK menu bar: a GMenuModel of the menu's visible entries (submenus as submenus,
// separators as sections), each entry an action of the bar's action group, its key equivalent shown as its
// accelerator (the keys themselves reach the menu through the model's key-equivalent search, Control standing for
// Command). Before a menu opens (a press on the bar) the menus are refreshed as the model opens them — the
// delegates' refresh, then validation — and every action's enabled state follows its entry; a menu whose
// entries the delegate changed is built again.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GSimpleActionGroup GSimpleActionGroup;
typedef struct _GMenu GMenu;

namespace platform::shell {
class Menu;
class MenuItem;
}  // namespace platform::shell

namespace platform::shell::gtk {

class GtkMenuBar {
 public:
  // The prefix of the bar's actions ("menu.item-<id>").
  static constexpr const char* actionPrefix = "menu";

  explicit GtkMenuBar(std::shared_ptr<Menu> mainMenu);
  ~GtkMenuBar();
  GtkMenuBar(const GtkMenuBar&) = delete;
  GtkMenuBar& operator=(const GtkMenuBar&) = delete;

  // The bar's widget; its window must also get the action group (insertActions).
  GtkWidget* widget() const { return bar_; }
  void insertActions(GtkWidget* window) const;
  // Refreshes and validates the menus as they open, building the model again when their entries changed.
  void refresh();
  // The action of an entry, as the bar's group names it (without the prefix).
  static std::string actionName(const MenuItem& item);
  GSimpleActionGroup* actions() const { return actions_; }
  // The titles of the bar's menus, as shown.
  std::vector<std::string> menuTitles() const;
  // The text GTK shows for an entry's key equivalent, as an accelerator ("<Control>q"); empty without one.
  static std::string accelerator(const MenuItem& item);

 private:
  void build();
  std::string signature() const;
  std::shared_ptr<MenuItem> liveEntryLike(const MenuItem& gone) const;
  std::shared_ptr<Menu> menu_;
  GtkWidget* bar_ = nullptr;
  GSimpleActionGroup* actions_ = nullptr;
  GMenu* model_ = nullptr;
  // Kept alive: a delegate may make the entries afresh when another bar opens the same menus.
  std::map<uint64_t, std::shared_ptr<MenuItem>> items_;
  std::string builtSignature_;
};

}  // namespace platform::shell::gtk
