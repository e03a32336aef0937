#pragma once
// The desktop's own window buttons floating over the top-left corner of a window whose content runs under its
// title bar (full-size content, no desktop title bar): GTK's window controls, with the buttons the desktop's
// decoration layout has (close, minimise, maximise, in that order), over the hosting widget. Pressed, they take
// the model's way: close is the window's close, minimise its miniaturising, maximise its zoom. Where the buttons
// really are, from the window's top-left corner, goes to the model after each frame in which they moved, so what
// measures the buttons there gives the true clearance.
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkFrameClock GdkFrameClock;

namespace platform::shell {
class Window;
}

namespace platform::shell::gtk {

class GtkWindowButtons {
 public:
  // Holds the content widget in an overlay; the buttons show once `setShown(true)`.
  GtkWindowButtons(Window& window, GtkWidget* content);
  ~GtkWindowButtons();
  GtkWindowButtons(const GtkWindowButtons&) = delete;
  GtkWindowButtons& operator=(const GtkWindowButtons&) = delete;

  // The overlay to put where the content widget would go.
  GtkWidget* widget() const { return overlay_; }
  // The window controls; none while not shown.
  GtkWidget* controls() const { return shown_ ? controls_ : nullptr; }
  // Whether the window wants them (its style takes the full size under a hidden title); the buttons follow its
  // style too (no minimise button for a window that cannot be miniaturised).
  void setShown(bool shown);
  bool isShown() const { return shown_; }

  // The decoration layout's buttons, moved to the leading side in the order close, minimise, maximise
  // ("close,minimize,maximize:" for the whole set).
  static std::string leadingLayout(const std::string& desktopLayout);
  // GTK's title-bar double-click setting as the model's action: "toggle-maximize" zooms, "minimize" miniaturises,
  // "none" does nothing; "lower" and "menu", which the model has no action for, do nothing either.
  static std::optional<std::string> doubleClickAction();

  // Measures the buttons now and tells the model when they moved.
  void measure();

 private:
  void applyLayout();
  void watchFrames(GdkFrameClock* clock);
  Window& window_;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* content_ = nullptr;
  GtkWidget* controls_ = nullptr;
  bool shown_ = false;
  GdkFrameClock* clock_ = nullptr;
  unsigned long paintHandler_ = 0;
};

}  // namespace platform::shell::gtk
