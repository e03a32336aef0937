#pragma once
// The views' menus and pickers as GTK popovers: the menu host of a hosting widget's session. An opened menu shows
// as a popover menu pointing at its node, built from a GMenuModel of its items (dividers as sections, disabled
// items insensitive) with one action each; in a menu that marks a selection (a picker, or a menu with a checkmark
// symbol beside an item), every item is a radio item and the marked ones are set. Other symbols are not shown. GTK gives the popover its keyboard (arrows, Return, type-ahead) and closes it
// on Escape or a click outside. The outcome reaches the session from the main loop once GTK has finished with
// the popover — the choice as chooseMenuItem, a dismissal as closeMenu — so an action may rebuild the window.
//
// A popover menu keeps GTK's own look and keyboard handling, which a drawn list would have to copy, and the
// items need nothing the model cannot say: titles, enabled state, checks and sections.
#include <cstddef>
#include <memory>
#include <optional>

#include "Platform/UI/ViewInteractionSession.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::shell::gtk {

class GtkViewMenu final : public ui::ViewMenuHost {
 public:
  // The prefix of the popover's actions ("viewmenu.item-<index>").
  static constexpr const char* actionPrefix = "viewmenu";

  // Installs itself as the session's menu host; the popovers point at the parent widget, which shows the tree.
  // The session and the parent must outlive it.
  GtkViewMenu(GtkWidget* parent, ui::ViewInteractionSession& session);
  ~GtkViewMenu() override;
  GtkViewMenu(const GtkViewMenu&) = delete;
  GtkViewMenu& operator=(const GtkViewMenu&) = delete;

  void showMenu(const ui::ViewMenu& menu) override;
  void hideMenu() override;

  // The popover of the menu that was opened last, none before the first; it is shown while the menu is open.
  GtkWidget* popover() const { return popover_; }
  bool isShowing() const;

 private:
  struct Pending;
  void removePopover();
  // Tells the session what became of the menu of that generation, once GTK is done with the popover.
  void settleLater();
  GtkWidget* parent_;
  ui::ViewInteractionSession& session_;
  GtkWidget* popover_ = nullptr;
  unsigned long closedHandler_ = 0;
  unsigned generation_ = 0;
  std::optional<std::size_t> chosen_;
  bool settleQueued_ = false;
  std::shared_ptr<GtkViewMenu*> self_;
};

}  // namespace platform::shell::gtk
