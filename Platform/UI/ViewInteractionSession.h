#pragma once
// What a window keeps of a person's interaction with its view tree while the tree is rebuilt around it: the
// pressed button, the node under the pointer, the focused control, the text being edited (caret, selection and
// an input method's pre-edit text), the scroll offsets and the tooltip.
//
// The host gives it the content (a function that builds the tree from the view models) and the size, feeds it
// pointer, scroll, key, text-input and focus events in the tree's coordinates (points, top-left origin, y down),
// and asks it for the tree to draw, the cursor to show and whether it must draw again. Nodes keep their identity
// by their place in the tree (the child indices from the root), so a field keeps its focus and caret while its
// view model rebuilds the tree on every keystroke.
//
// - Pointer: a press arms the enabled button under it, which fires on release inside (the pressed look drawn
//   meanwhile); a press on an enabled field focuses it and places the caret, a drag selects, a double click
//   selects all; a button keeps the focus where it is; elsewhere a tap gesture runs on release and the focus
//   leaves the field. Disabled nodes take neither press nor focus.
// - Keys while a field is focused: arrows, Home and End move the caret (Shift extends the selection), Backspace
//   and Delete delete, Ctrl (or Super) + A, C, X, V select all, copy, cut and paste through the pasteboard (a
//   secure field never copies out), Return runs the field's submit action (a text editor takes a new line),
//   Tab and Shift+Tab move through the focus order, Escape dismisses the presentation in front or runs the
//   Escape shortcut, else ends the edit. Without a focused field the keys go to the key shortcuts.
// - Text input: typed text arrives committed (commitText), as an input method commits it; while composing, the
//   input method sets a pre-edit text, drawn underlined at the caret and not yet in the field's text.
// - Hover: the nodes on the path under the pointer are told (onHover) when the pointer enters and leaves them;
//   the cursor is the I-beam over an enabled field and the pointing hand over an enabled button or tap target;
//   the help text of the node under the pointer shows as a tooltip after the tooltip delay.
// - Scroll: the wheel moves the innermost scroll view under the pointer that can move that way, clamped to its
//   content: through its view model's scroll position when it keeps one, else through one the session keeps.
// - Menus and pickers: a press released inside one (or Space or Return while it has the focus) opens its items at
//   its frame. The menu host shows them (a popover) and reports the choice or the dismissal; without a host the
//   session keeps the open menu for a query (openMenu), Escape or a press anywhere closes it without a choice.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/UI/LayoutNode.h"
#include "Platform/UI/View.h"

namespace platform {
class GraphicsContext;
class Pasteboard;
}  // namespace platform

namespace platform::ui {

class DelayedScheduler;
class TextMeasurer;

// The cursor a view wants; the host shows it (through the shell's cursor stack).
enum class ViewCursor { arrow, iBeam, pointingHand };

// The modifier keys held during an event, as a bit set.
using KeyModifiers = unsigned;
namespace KeyModifier {
inline constexpr KeyModifiers none = 0;
inline constexpr KeyModifiers shift = 1u << 0;
inline constexpr KeyModifiers control = 1u << 1;
inline constexpr KeyModifiers alt = 1u << 2;
inline constexpr KeyModifiers super = 1u << 3;  // the command key of the shortcuts, like Control
}  // namespace KeyModifier

struct ViewTooltip {
  std::string text;
  Point location;  // where the pointer rested
};

// The items of a menu or picker that was opened, as they were when it opened, and the frame of its node in the
// tree's coordinates (where a popover points).
struct ViewMenu {
  std::vector<MenuItem> items;
  Rect anchor;
};

// Shows the menus a session opens, and tells the session what became of them: chooseMenuItem for a choice,
// closeMenu for a dismissal.
class ViewMenuHost {
 public:
  virtual ~ViewMenuHost() = default;
  virtual void showMenu(const ViewMenu& menu) = 0;
  // The session closed the menu itself: take it down without telling the session back.
  virtual void hideMenu() = 0;
};

class ViewInteractionSession {
 public:
  // The platform's delay before a tooltip shows, in seconds.
  static constexpr double tooltipDelay = 0.5;

  // The measurer lays the tree out (and places the caret); it must outlive the session. Without a pasteboard the
  // general one is used at each copy and paste; without a scheduler tooltips show as soon as the pointer rests.
  explicit ViewInteractionSession(TextMeasurer& measurer, std::shared_ptr<Pasteboard> pasteboard = nullptr,
                                  DelayedScheduler* scheduler = nullptr);
  ~ViewInteractionSession();
  ViewInteractionSession(const ViewInteractionSession&) = delete;
  ViewInteractionSession& operator=(const ViewInteractionSession&) = delete;

  // The tree: built by the function, laid out in the size. The session builds again after every event that ran
  // an action or changed a text, and after setNeedsRebuild (the view models changed on their own).
  void setContent(std::function<View()> body);
  void setSize(Size size);
  Size size() const { return size_; }
  void setNeedsRebuild();
  // The laid-out tree with the interaction's state in it (the pressed look, the scroll offsets).
  const LayoutNode& tree();
  // Draws the tree and, over it, the focus ring, the selection, the caret and the pre-edit text, at the scale.
  // Clears needsRedraw.
  void render(GraphicsContext& context, double scale);

  // Pointer events. A drag is pointerMoved between pointerDown and pointerUp.
  void pointerMoved(Point point);
  void pointerExited();
  void pointerDown(Point point, KeyModifiers modifiers = KeyModifier::none, int clickCount = 1);
  // Returns whether a button fired or a tap gesture ran.
  bool pointerUp(Point point, KeyModifiers modifiers = KeyModifier::none);
  // Down and up at the point; returns whether anything ran, as pointerUp.
  bool click(Point point, KeyModifiers modifiers = KeyModifier::none);
  // A wheel or touchpad scroll at the point by (dx, dy) points: positive dy moves towards the content's end
  // (down), positive dx towards its trailing end. Returns whether a scroll view moved.
  bool scroll(Point point, double dx, double dy);

  // A key pressed: "return", "escape", "tab", "backspace", "delete", "left", "right", "up", "down", "home",
  // "end", or a lower-case letter or digit for a shortcut with Control or Super. Printable text arrives through
  // commitText instead. Returns whether the key was used.
  bool keyDown(const std::string& key, KeyModifiers modifiers = KeyModifier::none);
  // Text typed or committed by the input method: replaces the selection (or goes in at the caret) of the
  // focused field; nothing without one. Line breaks are dropped in single-line fields.
  void commitText(const std::string& text);
  // The input method's composition: the text and its cursor (a byte offset in it). Clearing it removes it.
  void setPreedit(const std::string& text, std::size_t cursor);
  void clearPreedit();
  // The window gained or lost the keyboard focus: the caret and focus ring show only while it has it.
  void focusIn();
  void focusOut();
  bool hasWindowFocus() const { return windowFocused_; }

  // What the host shows.
  ViewCursor cursor() const { return cursor_; }
  std::optional<ViewTooltip> tooltip() const { return tooltip_; }
  // Whether something changed since the last render; the handler (when set) is called at each change, so the
  // host can queue a draw.
  bool needsRedraw() const { return needsRedraw_; }
  void setRedrawHandler(std::function<void()> handler) { redrawHandler_ = std::move(handler); }
  // Whether a field has the focus: the host routes key presses through its input method first.
  bool wantsTextInput();
  // Whether the focused field is a secure one: the host tells its input method (a password's purpose).
  bool wantsSecureTextInput();
  // The caret's rectangle in the tree's coordinates, for the input method's candidate window.
  std::optional<Rect> textInputRect();

  // The focused control, the selection in the focused field (byte offsets into its text; equal when it is a caret)
  // and the text shown in it (the pre-edit text included, bullets for a secure field).
  const LayoutNode* focusedNode();
  struct Selection {
    std::size_t anchor = 0;
    std::size_t caret = 0;
    std::size_t start() const { return anchor < caret ? anchor : caret; }
    std::size_t end() const { return anchor < caret ? caret : anchor; }
  };
  std::optional<Selection> selection();
  std::string preedit() const { return preedit_; }
  // Moves the focus to the control at that node of tree() (nullptr: none); false when it cannot take focus.
  bool focus(const LayoutNode* node);
  // How far the scroll view at that node of tree() is scrolled along its axis.
  static double scrollOffset(const LayoutNode* scrollNode);
  // The node under the pointer (the last of the hit path), none when the pointer is outside.
  const LayoutNode* hoveredNode();

  // What the session was made with, for sessions of presented content that measure, copy and delay alike.
  TextMeasurer& measurer() const { return measurer_; }
  const std::shared_ptr<Pasteboard>& pasteboard() const { return pasteboard_; }
  DelayedScheduler* scheduler() const { return scheduler_; }

  // The menu host (none: the session keeps the open menu by itself); it stays alive while it is set.
  void setMenuHost(ViewMenuHost* host) { menuHost_ = host; }
  // The menu or picker that is open, none when none is.
  const std::optional<ViewMenu>& openMenu() const { return openMenu_; }
  // Chooses the open menu's item: runs its action and closes the menu; false (the menu stays open) for a divider,
  // a disabled item or an index past the end, or when no menu is open.
  bool chooseMenuItem(std::size_t index);
  // Closes the open menu without a choice.
  void closeMenu();

  // Whether a person can see the content: the host says so as its window or surface comes on screen and leaves
  // it. While shown, the tree's onAppear hooks run for nodes that enter it (at the showing, then as rebuilds bring
  // them) and onDisappear for nodes a rebuild drops; hiding the content, or ending the session, runs onDisappear
  // for every node shown. Not shown at first: a tree laid out for a picture or a query runs no hooks.
  void setShown(bool shown);
  bool isShown() const;
  // Where the hooks a layout pass found run. Unset, they run once the pass is over, before tree() returns; a host
  // that lays out while it draws hands them to its loop, so a hook that changes a view model does not do it
  // mid-frame. The posted work checks that the session is still there.
  void setHookPoster(std::function<void(std::function<void()>)> post);

 private:
  void noteAppearance();
  void flushHooks(bool now);
  void presentMenu(const LayoutNode& menu);
  struct State;
  std::unique_ptr<State> state_;
  TextMeasurer& measurer_;
  std::shared_ptr<Pasteboard> pasteboard_;
  DelayedScheduler* scheduler_;
  Size size_{0, 0};
  bool windowFocused_ = true;
  bool needsRedraw_ = true;
  ViewCursor cursor_ = ViewCursor::arrow;
  std::optional<ViewTooltip> tooltip_;
  std::string preedit_;
  std::function<void()> redrawHandler_;
  ViewMenuHost* menuHost_ = nullptr;
  std::optional<ViewMenu> openMenu_;
};

}  // namespace platform::ui
