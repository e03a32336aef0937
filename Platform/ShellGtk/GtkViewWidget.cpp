/*
 * Shows an interaction session's view tree in a GTK drawing area: event controllers and an input
 * method turn GTK events into session calls, and the draw function renders the session to an image
 * on the processor and paints it through cairo. Presses and moves pass through deliver; input ends
 * in afterEvent, which brings the input method, cursor and tooltip in line with the session.
 * Drawing also gathers the hosted layer views, and while one of them animates a tick callback
 * queues further frames. The callbacks hold raw pointers to the widget and its signal state, so
 * the destructor disconnects them.
 */
#include "Platform/ShellGtk/GtkViewWidget.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/ShellGtk/GtkMainLoop.h"
#include "Platform/ShellGtk/GtkPresentationController.h"
#include "Platform/ShellGtk/GtkSignal.h"
#include "Platform/ShellGtk/GtkViewMenu.h"
#include "Platform/UI/LayerHostView.h"

namespace platform::shell::gtk {

namespace {

// One wheel step scrolls about three lines of text.
constexpr double kWheelStep = 40;
// Microseconds between the frames of moving layers.
constexpr long long kAnimationFrameInterval = 1000000 / 30 - 2000;

// Super and Meta both count as super; lock keys and mouse buttons in the state are dropped.
ui::KeyModifiers modifiersOf(GdkModifierType state) {
  ui::KeyModifiers modifiers = ui::KeyModifier::none;
  if (state & GDK_SHIFT_MASK) modifiers |= ui::KeyModifier::shift;
  if (state & GDK_CONTROL_MASK) modifiers |= ui::KeyModifier::control;
  if (state & GDK_ALT_MASK) modifiers |= ui::KeyModifier::alt;
  if (state & (GDK_SUPER_MASK | GDK_META_MASK)) modifiers |= ui::KeyModifier::super;
  return modifiers;
}

// Reads the event the controller is handling, so it has meaning only inside one of that
// controller's signal handlers.
ui::KeyModifiers currentModifiers(GtkEventController* controller) {
  return modifiersOf(gtk_event_controller_get_current_event_state(controller));
}

// The view layer's name of a key: the editing keys by name, letters and digits lower-case; none for the rest.
std::string keyName(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return "return";
    case GDK_KEY_Escape:
      return "escape";
    case GDK_KEY_Tab:
    // Shift+Tab usually arrives as this keyval; it keeps the plain name, and the key handler adds
    // the shift.
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      return "tab";
    case GDK_KEY_BackSpace:
      return "backspace";
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return "delete";
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return "left";
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return "right";
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return "up";
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return "down";
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return "home";
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return "end";
    case GDK_KEY_space:
      return "space";
    default:
      break;
  }
  // Lower-casing first gives "a" for both A and Shift+A; the modifiers tell them apart. A keyval
  // without a character yields 0 and é yields 0xE9, so both fall outside the range and get no
  // name.
  const gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
  if (c >= 0x20 && c < 0x7F && c != ' ') return std::string(1, static_cast<char>(c));
  return {};
}

// The results are CSS cursor names, which GTK looks up in the cursor theme.
const char* cursorName(ui::ViewCursor cursor) {
  switch (cursor) {
    case ui::ViewCursor::iBeam:
      return "text";
    case ui::ViewCursor::pointingHand:
      return "pointer";
    case ui::ViewCursor::arrow:
      break;
  }
  return "default";
}

}  // namespace

// State shared by the signal handlers, which get its address as their data. It lives on the heap
// and stays at one address until the widget goes.
struct GtkViewWidget::Signals {
  GtkViewWidget* owner = nullptr;
  // Held by a reference of its own, released in the destructor; the controllers below belong to
  // the area once they are added.
  GtkIMContext* im = nullptr;
  GtkEventController* keys = nullptr;
  GtkEventController* motion = nullptr;
  GtkGesture* press = nullptr;
  GtkEventController* scroll = nullptr;
  GtkEventController* focus = nullptr;
  // Whether the key controller has the input method attached; afterEvent changes the two together.
  bool imFocused = false;
  bool buttonDown = false;
  ui::ViewCursor cursor = ui::ViewCursor::arrow;
  std::string tooltip;
  // The last known place in the area's coordinates. Scroll signals carry no position, so scrolling
  // is aimed here.
  Point pointer{0, 0};
  // Click counting: presses close in time and place make a double click.
  std::chrono::steady_clock::time_point lastPress{};
  // Far outside the area, so the first press cannot count as near an earlier one.
  Point lastPressPoint{-1e9, -1e9};
  int clickCount = 0;
  // The press under way, for handing it to the desktop's window move.
  GdkDevice* device = nullptr;
  guint32 eventTime = 0;
  bool moveBegun = false;
};

GtkViewWidget::GtkViewWidget(ui::ViewInteractionSession& session)
    : session_(session), signals_(std::make_unique<Signals>()) {
  Signals& s = *signals_;
  s.owner = this;
  area_ = gtk_drawing_area_new();
  // Turns the floating reference into an owned one, so the area survives being taken out of its
  // parent until the destructor releases it.
  g_object_ref_sink(area_);
  // Drawing areas take no focus by default, and without it the key controller would get no keys.
  gtk_widget_set_focusable(area_, TRUE);
  gtk_widget_set_hexpand(area_, TRUE);
  gtk_widget_set_vexpand(area_, TRUE);

  gtk_drawing_area_set_draw_func(
      GTK_DRAWING_AREA(area_),
      [](GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data) {
        auto* self = static_cast<GtkViewWidget*>(data);
        const gint64 began = g_get_monotonic_time();
        const double scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(area)));
        const GraphicsImage image = renderImage(self->session_, {double(width), double(height)}, scale,
                                                self->background_);
        ++self->drawCount_;
        // Runs after rendering, so the views come from the tree just drawn, and before the early
        // return, so a zero size still updates them.
        self->syncHostedLayers();
        if (image.width == 0) return;
        // Cairo wants premultiplied native-endian ARGB.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image.width), int(image.height));
        unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (uint32_t y = 0; y < image.height; ++y) {
          // Cairo chooses the stride of its rows, while the image's rows are packed at four bytes
          // a pixel; the two offsets must be worked out separately.
          auto* row = reinterpret_cast<uint32_t*>(pixels + std::size_t(y) * stride);
          const uint8_t* in = image.rgba.data() + std::size_t(y) * image.width * 4;
          for (uint32_t x = 0; x < image.width; ++x, in += 4) {
            const uint32_t a = in[3];
            // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100. Alpha 255 leaves the colour as it is and alpha 0 gives 0.
            const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
          }
        }
        // The pixels were written behind cairo's back, and it has to be told before it reads the
        // surface again.
        cairo_surface_mark_dirty(surface);
        // The image is in device pixels: an area of 300 by 200 at scale 2 has one of 600 by 400,
        // and this makes cairo paint it at 300 by 200.
        cairo_surface_set_device_scale(surface, scale, scale);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(surface);
        // Microseconds for rendering, conversion and painting together; the tick callback spaces
        // its frames by this.
        self->drawCost_ = g_get_monotonic_time() - began;
      },
      this, nullptr);
  g_signal_connect(area_, "resize", callback([](GtkDrawingArea*, int width, int height, gpointer data) {
                     auto* self = static_cast<GtkViewWidget*>(data);
                     const Size size{double(width), double(height)};
                     // The session gets the size first, so the owner's handler finds it already
                     // set.
                     self->session_.setSize(size);
                     if (self->resized_) self->resized_(size);
                   }),
                   this);
  // Only queues a draw, so several changes before the next frame cost one rendering. The
  // presentations are null during construction and again during destruction, hence the check.
  session_.setRedrawHandler([this] {
    gtk_widget_queue_draw(area_);
    // A change may have set or cleared a presentation's flag.
    if (presentations_) presentations_->sessionChanged();
  });

  // Pointer: presses and releases from a drag gesture (it sees the release wherever it happens), moves from a
  // motion controller (hover as well as the drag).
  s.press = gtk_gesture_drag_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(s.press), GDK_BUTTON_PRIMARY);
  g_signal_connect(s.press, "drag-begin", callback([](GtkGestureDrag* gesture, double x, double y, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     GtkViewWidget& self = *s.owner;
                     gtk_widget_grab_focus(self.area_);
                     const auto now = std::chrono::steady_clock::now();
                     const Point p{x, y};
                     const bool near = std::abs(p.x - s.lastPressPoint.x) < 5 && std::abs(p.y - s.lastPressPoint.y) < 5;
                     // A press within 400 ms of the one before and less than 5 units away on both
                     // axes raises the count, so three quick presses give 1, 2, 3. Anything slower
                     // or farther starts again at 1.
                     s.clickCount = near && now - s.lastPress < std::chrono::milliseconds(400) ? s.clickCount + 1 : 1;
                     s.lastPress = now;
                     s.lastPressPoint = p;
                     s.pointer = p;
                     s.buttonDown = true;
                     // Device and time are kept because beginWindowMove must name the press it
                     // hands to the desktop.
                     s.device = gtk_event_controller_get_current_event_device(GTK_EVENT_CONTROLLER(gesture));
                     s.eventTime = gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture));
                     s.moveBegun = false;
                     self.deliver({PointerEvent::Kind::down, p, currentModifiers(GTK_EVENT_CONTROLLER(gesture)),
                                   s.clickCount});
                   }),
                   &s);
  g_signal_connect(s.press, "drag-end", callback([](GtkGestureDrag* gesture, double dx, double dy, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     double x = 0, y = 0;
                     // The signal gives the end as an offset: a start at (10, 20) with an offset
                     // of (5, -3) is a release at (15, 17).
                     gtk_gesture_drag_get_start_point(gesture, &x, &y);
                     // Cleared before delivery, so a window move asked for while the release is
                     // handled is refused.
                     s.buttonDown = false;
                     s.owner->deliver({PointerEvent::Kind::up, {x + dx, y + dy},
                                       currentModifiers(GTK_EVENT_CONTROLLER(gesture)), s.clickCount});
                   }),
                   &s);
  // The area takes over the controller's reference; the pointer kept in s is good until the
  // controller is removed.
  gtk_widget_add_controller(area_, GTK_EVENT_CONTROLLER(s.press));

  s.motion = gtk_event_controller_motion_new();
  g_signal_connect(s.motion, "motion",
                   callback([](GtkEventControllerMotion* controller, double x, double y, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     // A window that follows the pointer (a dragged panel) sees it in the same place of its
                     // own while it moves: during a press every move counts.
                     if (!s.buttonDown && s.pointer.x == x && s.pointer.y == y) return;
                     s.pointer = {x, y};
                     // Refreshed on moves as well, since a window move may be asked for in the
                     // middle of a drag.
                     s.eventTime = gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(controller));
                     s.owner->deliver({s.buttonDown ? PointerEvent::Kind::dragged : PointerEvent::Kind::moved,
                                       s.pointer, currentModifiers(GTK_EVENT_CONTROLLER(controller)), 0});
                   }),
                   &s);
  g_signal_connect(s.motion, "leave", callback([](GtkEventControllerMotion*, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     // Goes straight to the session, even when a pointer handler takes the presses
                     // and moves.
                     s.owner->session_.pointerExited();
                     s.owner->afterEvent();
                   }),
                   &s);
  gtk_widget_add_controller(area_, s.motion);

  s.scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  g_signal_connect(s.scroll, "scroll",
                   callback([](GtkEventControllerScroll* controller, double dx, double dy, gpointer data) -> gboolean {
                     auto& s = *static_cast<Signals*>(data);
                     const bool wheel = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL;
                     // Wheel deltas count steps, so two steps scroll by 80; touchpad deltas are
                     // already distances and pass unchanged.
                     const double step = wheel ? kWheelStep : 1;
                     const bool moved = s.owner->session_.scroll(s.pointer, dx * step, dy * step);
                     s.owner->afterEvent();
                     // When nothing in the tree scrolled, false lets the event go on to the
                     // widgets around the area.
                     return moved;
                   }),
                   &s);
  gtk_widget_add_controller(area_, s.scroll);

  // Text input: the input method sees the keys first while a field has the focus (the key controller hands them
  // to it), and commits text or shows its composition.
  s.im = gtk_im_multicontext_new();
  // The cursor rectangle that afterEvent reports is read in this widget's coordinates, which
  // places the candidate window.
  gtk_im_context_set_client_widget(s.im, area_);
  g_signal_connect(s.im, "commit", callback([](GtkIMContext*, const char* text, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     s.owner->session_.commitText(text ? text : "");
                     s.owner->afterEvent();
                   }),
                   &s);
  g_signal_connect(s.im, "preedit-changed", callback([](GtkIMContext* im, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     char* text = nullptr;
                     int cursor = 0;
                     gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
                     const std::string preedit = text ? text : "";
                     // GTK allocates the string for the caller, so it is copied and freed before
                     // the session is called.
                     g_free(text);
                     if (preedit.empty()) {
                       s.owner->session_.clearPreedit();
                     } else {
                       // GTK counts the cursor in characters; the session in bytes.
                       const char* end = g_utf8_offset_to_pointer(preedit.c_str(), std::max(0, cursor));
                       // For the preedit "éa" with the cursor after one character the offset is 2,
                       // as é takes two bytes in UTF-8.
                       s.owner->session_.setPreedit(preedit, std::size_t(end - preedit.c_str()));
                     }
                     s.owner->afterEvent();
                   }),
                   &s);
  g_signal_connect(s.im, "preedit-end", callback([](GtkIMContext*, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     s.owner->session_.clearPreedit();
                     s.owner->afterEvent();
                   }),
                   &s);

  s.keys = gtk_event_controller_key_new();
  g_signal_connect(s.keys, "key-pressed",
                   callback([](GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType state,
                                  gpointer data) -> gboolean {
                     auto& s = *static_cast<Signals*>(data);
                     GtkViewWidget& self = *s.owner;
                     const std::string key = keyName(keyval);
                     // Keys without a name are left to GTK and reach neither the session nor the
                     // owner's handler.
                     if (key.empty()) return FALSE;
                     ui::KeyModifiers modifiers = modifiersOf(state);
                     // The keyval itself stands for Shift+Tab, so shift is set even if the state
                     // lacks it; otherwise the session would see a plain Tab.
                     if (keyval == GDK_KEY_ISO_Left_Tab) modifiers |= ui::KeyModifier::shift;
                     bool used = self.session_.keyDown(key, modifiers);
                     // The owner's handler gets just the keys the session did not use; if neither
                     // uses a key, the false result lets GTK pass it on.
                     if (!used && self.unhandledKey_) used = self.unhandledKey_(key, modifiers);
                     (void)controller;
                     self.afterEvent();
                     return used;
                   }),
                   &s);
  gtk_widget_add_controller(area_, s.keys);

  s.focus = gtk_event_controller_focus_new();
  g_signal_connect(s.focus, "enter", callback([](GtkEventControllerFocus*, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     s.owner->session_.focusIn();
                     // The session may now have a focused text field, and the input method has to
                     // be attached before the first key.
                     s.owner->afterEvent();
                   }),
                   &s);
  g_signal_connect(s.focus, "leave", callback([](GtkEventControllerFocus*, gpointer data) {
                     auto& s = *static_cast<Signals*>(data);
                     s.owner->session_.focusOut();
                     s.owner->afterEvent();
                   }),
                   &s);
  gtk_widget_add_controller(area_, s.focus);
  GtkMainLoop::registerWidget(this);
  // Created after the area and its controllers, because it is given this widget and the menu below
  // is given the area.
  presentations_ = std::make_unique<GtkPresentationController>(*this);
  menu_ = std::make_unique<GtkViewMenu>(area_, session_);
  watchAppearance();
}

void GtkViewWidget::watchAppearance() {
  // The tree is seen while the widget is mapped: its window (or popover) shown, minimised or not. The hooks run
  // from the loop, never inside the drawing that laid the tree out.
  session_.setHookPoster([](std::function<void()> work) {
    // The work is copied to the heap, since it must outlive this call. The destroy notify deletes
    // it, whether the callback ran or the source was removed first.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  });
  g_signal_connect(area_, "map", callback([](GtkWidget*, gpointer data) {
                     static_cast<GtkViewWidget*>(data)->session_.setShown(true);
                   }),
                   this);
  g_signal_connect(area_, "unmap", callback([](GtkWidget*, gpointer data) {
                     static_cast<GtkViewWidget*>(data)->session_.setShown(false);
                   }),
                   this);
}

// The order matters: menus and presentations close while the area and the session's handlers still
// work, then callbacks are cut off, and the area is released last.
GtkViewWidget::~GtkViewWidget() {
  // Whatever it showed is gone with it; the session's hooks run now, not from the loop later.
  session_.setHookPoster(nullptr);
  session_.setShown(false);
  menu_.reset();  // its popover is a child of the area
  // Its sheets and popovers close while it is still whole (a popover's parent is this widget).
  presentations_.reset();
  GtkMainLoop::unregisterWidget(this);
  // The idle and tick callbacks hold a raw pointer to this widget and must not fire after it is
  // gone. Both ids are 0 when nothing is installed.
  if (moveReset_) g_source_remove(moveReset_);
  if (tick_) gtk_widget_remove_tick_callback(area_, tick_);
  tick_ = 0;
  // The hosted views are out of the window from now on (their motion stops).
  for (const auto& weak : hosted_)
    if (const auto view = weak.lock()) view->moveToWindow(std::nullopt);
  hosted_.clear();
  Signals& s = *signals_;
  // The session is only referenced here and may go on changing, so it must not keep a handler that
  // captures this widget.
  session_.setRedrawHandler(nullptr);
  // The key controller may hold a reference of its own to the input method, so releasing ours need
  // not end it; its handlers and client widget are cleared first.
  g_signal_handlers_disconnect_by_data(s.im, &s);
  gtk_im_context_set_client_widget(s.im, nullptr);
  g_object_unref(s.im);
  for (GtkEventController* controller : {s.keys, s.motion, GTK_EVENT_CONTROLLER(s.press), s.scroll, s.focus}) {
    // Disconnected before removal, because removing may free the controller.
    g_signal_handlers_disconnect_by_data(controller, &s);
    gtk_widget_remove_controller(area_, controller);
  }
  g_signal_handlers_disconnect_by_data(area_, this);
  // Another reference may keep the area alive, and its draw function would then run with a
  // dangling pointer.
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area_), nullptr, nullptr, nullptr);
  // Out of its window, if it is still in one.
  if (GtkWidget* parent = gtk_widget_get_parent(area_)) {
    // A container lets go of its child through its own call, so the parent's type decides which
    // one is used.
    if (GTK_IS_WINDOW(parent)) gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), area_);
  }
  // Gives back the reference taken with g_object_ref_sink in the constructor.
  g_object_unref(area_);
}

void GtkViewWidget::setBackground(GraphicsColor color) {
  background_ = color;
  gtk_widget_queue_draw(area_);
}

void GtkViewWidget::setUnhandledKeyHandler(std::function<bool(const std::string&, ui::KeyModifiers)> handler) {
  unhandledKey_ = std::move(handler);
}

void GtkViewWidget::setPointerHandler(std::function<void(const PointerEvent&)> handler) {
  pointer_ = std::move(handler);
}

// A pointer handler, when set, gets the event instead of the session; otherwise the kind picks the
// session call, with drags and hovers both becoming pointerMoved. The follow-up in afterEvent runs
// either way.
void GtkViewWidget::deliver(const PointerEvent& event) {
  if (pointer_) {
    pointer_(event);
  } else {
    switch (event.kind) {
      case PointerEvent::Kind::down:
        session_.pointerDown(event.point, event.modifiers, event.clickCount);
        break;
      case PointerEvent::Kind::up:
        session_.pointerUp(event.point, event.modifiers);
        break;
      case PointerEvent::Kind::dragged:
      case PointerEvent::Kind::moved:
        session_.pointerMoved(event.point);
        break;
    }
  }
  afterEvent();
}

void GtkViewWidget::setResizeHandler(std::function<void(Size)> handler) { resized_ = std::move(handler); }

void GtkViewWidget::contentChanged() { session_.setNeedsRebuild(); }

// Compares the session's state with what GTK was last told, kept in signals_, and passes on the
// differences. It has to run after input that may move the focus, the cursor or the tooltip.
void GtkViewWidget::afterEvent() {
  Signals& s = *signals_;
  // The input method takes the keys only while a field has the focus; elsewhere letters are shortcuts.
  const bool text = session_.wantsTextInput();
  if (text != s.imFocused) {
    s.imFocused = text;
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(s.keys), text ? s.im : nullptr);
    if (text) {
      gtk_im_context_focus_in(s.im);
    } else {
      gtk_im_context_focus_out(s.im);
      // Drops a half-finished composition, so it cannot turn up in the next field that takes the
      // focus.
      gtk_im_context_reset(s.im);
    }
  }
  if (text) {
    const ui::LayoutNode* field = session_.focusedNode();
    const bool secure = field && field->node->secure;
    // Set on each pass, not just when the input method is attached: the focus can go from a plain
    // field to a secure one while text stays true.
    g_object_set(s.im, "input-purpose", secure ? GTK_INPUT_PURPOSE_PASSWORD : GTK_INPUT_PURPOSE_FREE_FORM, nullptr);
    if (const auto rect = session_.textInputRect()) {
      // Rounds outwards and keeps at least one pixel: a caret at x 10.2 with width 0.5 becomes x
      // 10, width 1.
      const GdkRectangle area{int(std::floor(rect->minX())), int(std::floor(rect->minY())),
                              std::max(1, int(std::ceil(rect->width()))), std::max(1, int(std::ceil(rect->height())))};
      gtk_im_context_set_cursor_location(s.im, &area);
    }
  }
  // Behind a shell window the cursor stack decides (the host shows it).
  if (!pointer_ && session_.cursor() != s.cursor) {
    s.cursor = session_.cursor();
    gtk_widget_set_cursor_from_name(area_, cursorName(s.cursor));
  }
  const auto tip = session_.tooltip();
  // A missing tooltip and an empty one both become the empty string, which is passed on as null to
  // remove GTK's tooltip.
  const std::string tooltip = tip ? tip->text : std::string();
  if (tooltip != s.tooltip) {
    s.tooltip = tooltip;
    gtk_widget_set_tooltip_text(area_, tooltip.empty() ? nullptr : tooltip.c_str());
  }
}

// Needs no widget, just a session, but leaves the given size set on that session. The pixel size
// is rounded: 100.4 by 50 at scale 1.5 gives 151 by 75. A size that rounds to zero or less gives
// an empty image and leaves the session untouched.
GraphicsImage GtkViewWidget::renderImage(ui::ViewInteractionSession& session, Size size, double scale,
                                         GraphicsColor background) {
  const int width = int(std::lround(size.width * scale)), height = int(std::lround(size.height * scale));
  if (width <= 0 || height <= 0) return {};
  session.setSize(size);
  CairoGraphicsContext context(width, height);
  context.fillAll(background);
  session.render(context, scale);
  return context.snapshot();
}

}  // namespace platform::shell::gtk

namespace platform::shell::gtk {

namespace {

// Walks depth first, a node before its children. The shared pointers keep the views alive while
// the caller works through them.
void collectHosted(const ui::LayoutNode& node, std::vector<std::shared_ptr<ui::LayerHostView>>& out) {
  if (node.node && node.node->hostedView) out.push_back(node.node->hostedView);
  for (const ui::LayoutNode& child : node.children) collectHosted(child, out);
}

// Stops at the first layer found with an animation; null sublayers are skipped.
bool animates(const ui::Layer& layer) {
  if (!layer.animations().empty()) return true;
  for (const auto& sublayer : layer.sublayers())
    if (sublayer && animates(*sublayer)) return true;
  return false;
}

}  // namespace

void GtkViewWidget::setHostWindow(std::optional<ui::WindowId> window) {
  hostWindow_ = window;
  // Brings the views into the new window, or out of the old one, at once instead of at the next
  // draw.
  syncHostedLayers();
}

void GtkViewWidget::hostedLayersChanged() {
  syncHostedLayers();
  // Once more, so stopped layers are shown at rest.
  gtk_widget_queue_draw(area_);
}

// Matches the hosted views to the session's present tree and starts or stops the tick callback. It
// runs in each draw, so it must be cheap when nothing has changed.
void GtkViewWidget::syncHostedLayers() {
  std::vector<std::shared_ptr<ui::LayerHostView>> present;
  collectHosted(session_.tree(), present);
  // Views gone from the tree leave the window.
  for (const auto& weak : hosted_) {
    // The list holds weak pointers, so a view already destroyed gives null here and needs no
    // farewell.
    const auto view = weak.lock();
    if (view && std::find(present.begin(), present.end(), view) == present.end()) view->moveToWindow(std::nullopt);
  }
  hosted_.clear();
  bool moving = false;
  for (const auto& view : present) {
    // Compared first, so a view already in the right window is not told again with every frame.
    if (view->window() != hostWindow_) view->moveToWindow(hostWindow_);
    hosted_.push_back(view);
    if (view->layer() && animates(*view->layer())) moving = true;
  }
  // A non-zero tick_ means the callback is installed, so there is at most one.
  if (moving && !tick_) {
    tick_ = gtk_widget_add_tick_callback(
        area_,
        [](GtkWidget* widget, GdkFrameClock* clock, gpointer data) -> gboolean {
          // The tree is drawn whole on the processor for every frame: a slow drift needs no more than 30
          // frames a second, and takes no more than a quarter of the main thread's time, so the controls over
          // it stay quick.
          auto* self = static_cast<GtkViewWidget*>(data);
          const gint64 now = gdk_frame_clock_get_frame_time(clock);
          // Times are in microseconds. A draw of 20000 makes the wait 80000, about 12 frames a
          // second; below roughly 7800 the fixed interval of 31333 decides. That lies a little
          // under two frames at 60 Hz (33333), so a slightly early frame still counts.
          if (now - self->lastFrame_ >= std::max(kAnimationFrameInterval, 4 * self->drawCost_)) {
            self->lastFrame_ = now;
            gtk_widget_queue_draw(widget);
          }
          return G_SOURCE_CONTINUE;
        },
        this, nullptr);
  } else if (!moving && tick_) {
    // The draws queued by the tick lead back here, so the first one that finds no animation left
    // ends the loop.
    gtk_widget_remove_tick_callback(area_, tick_);
    tick_ = 0;
  }
}

// Hands the press under way to the desktop, which then moves the window. It returns false without
// a press, when this press has already begun a move, or when the surface is no toplevel, as in a
// popover.
bool GtkViewWidget::beginWindowMove() {
  Signals& s = *signals_;
  if (!s.buttonDown || s.moveBegun || !s.device) return false;
  GtkNative* native = gtk_widget_get_native(area_);
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return false;
  // The desktop wants the pointer's place in the surface's coordinates.
  double x = 0, y = 0;
  gtk_widget_translate_coordinates(area_, GTK_WIDGET(native), s.pointer.x, s.pointer.y, &x, &y);
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(native, &dx, &dy);
  s.moveBegun = true;
  // The transform adds the space around the window's content, such as its shadow: a pointer at
  // (10, 20) in an area placed at (0, 40), with a transform of (12, 12), is at (22, 72).
  gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), s.device, GDK_BUTTON_PRIMARY, x + dx, y + dy, s.eventTime);
  // The desktop has the pointer now and this widget sees no release: the press ends here (after the event that
  // asked for the move has been handled).
  if (!moveReset_)
    moveReset_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkViewWidget*>(data);
          // The source ends by itself after this run, so the destructor must not find its id and
          // remove it again.
          self->moveReset_ = 0;
          // Resetting the gesture cancels the press it still holds; if the release came through
          // after all, there is nothing to cancel.
          if (self->signals_->buttonDown) gtk_event_controller_reset(GTK_EVENT_CONTROLLER(self->signals_->press));
          return G_SOURCE_REMOVE;
        },
        this);
  return true;
}

}  // namespace platform::shell::gtk
