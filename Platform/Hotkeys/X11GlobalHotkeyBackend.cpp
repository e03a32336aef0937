/*
 * Turns key grabs on the root window into handler calls. Registering translates the key and
 * modifiers to X terms, grabs them and records the grab; the backend's thread drains X events,
 * matches them against the recorded grabs and posts each match to the main queue, where the
 * handler chain runs. The mutex covers the grab map and the Xlib calls made on the connection once
 * the thread runs, up to its join. The pipe exists to wake that thread at shutdown.
 */
#include "Platform/Hotkeys/X11GlobalHotkeyBackend.h"

// Before the X headers, whose macros (Bool, Status, None) would reach into asio.
#include "Platform/Concurrency/MainQueue.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace platform {

// Defined here so that the header needs no Xlib types. Inside the class, Display means this
// struct, hence ::Display for Xlib's own.
struct X11GlobalHotkeyBackend::Display {
  ::Display* connection = nullptr;
  Window root = 0;
};

namespace {

// Errors of grabs arrive asynchronously; the handler notes the last one for the call that waits for
// them with XSync under the backend's lock.
std::atomic<int> lastXError{0};

// Replaces Xlib's default handler, which ends the process on a protocol error such as a refused
// grab. Xlib ignores the returned value.
int noteXError(::Display*, XErrorEvent* event) {
  lastXError = event->error_code;
  return 0;
}

// A grab matches the modifier state exactly, so each key is grabbed once for each lock state.
// Command with shift is 64 | 1 = 65, grabbed as 65, 67 (Caps Lock), 81 (Num Lock) and 83 (both).
constexpr std::array<unsigned int, 4> lockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

struct KeyName {
  uint32_t code;
  unsigned long symbol;
};

// Virtual key codes of the classic Mac keyboard (as the hot-key descriptors store them).
constexpr KeyName keyTable[] = {
    {0x00, XK_a},         {0x01, XK_s},         {0x02, XK_d},           {0x03, XK_f},          {0x04, XK_h},
    {0x05, XK_g},         {0x06, XK_z},         {0x07, XK_x},           {0x08, XK_c},          {0x09, XK_v},
    {0x0B, XK_b},         {0x0C, XK_q},         {0x0D, XK_w},           {0x0E, XK_e},          {0x0F, XK_r},
    {0x10, XK_y},         {0x11, XK_t},         {0x12, XK_1},           {0x13, XK_2},          {0x14, XK_3},
    {0x15, XK_4},         {0x16, XK_6},         {0x17, XK_5},           {0x18, XK_equal},      {0x19, XK_9},
    {0x1A, XK_7},         {0x1B, XK_minus},     {0x1C, XK_8},           {0x1D, XK_0},          {0x1E, XK_bracketright},
    {0x1F, XK_o},         {0x20, XK_u},         {0x21, XK_bracketleft}, {0x22, XK_i},          {0x23, XK_p},
    {0x24, XK_Return},    {0x25, XK_l},         {0x26, XK_j},           {0x27, XK_apostrophe}, {0x28, XK_k},
    {0x29, XK_semicolon}, {0x2A, XK_backslash}, {0x2B, XK_comma},       {0x2C, XK_slash},      {0x2D, XK_n},
    {0x2E, XK_m},         {0x2F, XK_period},    {0x30, XK_Tab},         {0x31, XK_space},      {0x32, XK_grave},
    {0x33, XK_BackSpace}, {0x35, XK_Escape},    {0x60, XK_F5},          {0x61, XK_F6},         {0x62, XK_F7},
    {0x63, XK_F3},        {0x64, XK_F8},        {0x65, XK_F9},          {0x67, XK_F11},        {0x6D, XK_F10},
    {0x6F, XK_F12},       {0x73, XK_Home},      {0x74, XK_Page_Up},     {0x75, XK_Delete},     {0x76, XK_F4},
    {0x77, XK_End},       {0x78, XK_F2},        {0x79, XK_Page_Down},   {0x7A, XK_F1},         {0x7B, XK_Left},
    {0x7C, XK_Right},     {0x7D, XK_Down},      {0x7E, XK_Up},
};

}  // namespace

// Zero can mean "none" only in the result: key code 0 is a valid entry, the letter A.
unsigned long X11GlobalHotkeyBackend::keySymbol(uint32_t keyCode) {
  for (const KeyName& key : keyTable) {
    if (key.code == keyCode) return key.symbol;
  }
  return 0;
}

std::optional<unsigned int> X11GlobalHotkeyBackend::modifierMask(uint32_t modifiers) {
  unsigned int mask = 0;
  if (modifiers & commandKey) mask |= Mod4Mask;
  if (modifiers & shiftKey) mask |= ShiftMask;
  if (modifiers & optionKey) mask |= Mod1Mask;
  if (modifiers & controlKey) mask |= ControlMask;
  // One unknown flag refuses the whole combination; dropping it would grab a different shortcut
  // from the one asked for.
  if (modifiers & ~(commandKey | shiftKey | optionKey | controlKey)) return std::nullopt;
  return mask;
}

std::shared_ptr<X11GlobalHotkeyBackend> X11GlobalHotkeyBackend::open(const std::string& displayName) {
  // Must run before other Xlib calls, because the connection is used both by callers and by the
  // backend's thread.
  static const bool threadsReady = XInitThreads() != 0;
  if (!threadsReady) return nullptr;
  ::Display* connection = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!connection) return nullptr;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    XCloseDisplay(connection);
    return nullptr;
  }
  // The error handler is global to the process, not tied to this connection, so it also receives
  // errors from other Xlib connections.
  XSetErrorHandler(noteXError);
  std::shared_ptr<X11GlobalHotkeyBackend> backend(new X11GlobalHotkeyBackend());
  backend->display_ = new Display{connection, DefaultRootWindow(connection)};
  backend->wakeRead_ = pipeEnds[0];
  backend->wakeWrite_ = pipeEnds[1];
  XSelectInput(connection, backend->display_->root, KeyPressMask);
  XFlush(connection);
  // Started last, since run() reads the display and pipe fields without waiting for them to be
  // set. The raw pointer is enough because the destructor joins the thread; a shared_ptr held here
  // would keep the backend from ever being destroyed.
  backend->thread_ = std::thread([raw = backend.get()] { raw->run(); });
  return backend;
}

X11GlobalHotkeyBackend::~X11GlobalHotkeyBackend() {
  // The flag is set before the byte is written, so a thread woken by the pipe sees it. If the
  // thread has just checked the flag and is about to poll, the unread byte makes that poll return
  // at once. Only after the join can the connection and the pipe be closed.
  stopping_ = true;
  if (wakeWrite_ >= 0) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(wakeWrite_, &byte, 1);
  }
  if (thread_.joinable()) thread_.join();
  if (display_) {
    {
      std::lock_guard lock(mutex_);
      for (const auto& [registration, grab] : grabs_) {
        for (unsigned int variant : lockVariants) {
          XUngrabKey(display_->connection, static_cast<int>(grab.keycode), grab.mask | variant, display_->root);
        }
      }
    }
    XCloseDisplay(display_->connection);
    delete display_;
  }
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

std::optional<GlobalHotkeyBackend::Registration> X11GlobalHotkeyBackend::registerHotkey(uint32_t keyCode,
                                                                                        uint32_t modifiers,
                                                                                        HotkeyIdentifier identifier) {
  const unsigned long symbol = keySymbol(keyCode);
  const auto mask = modifierMask(modifiers);
  if (symbol == 0 || !mask) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Depends on the current keyboard mapping; 0 means that no key produces the symbol.
  const KeyCode keycode = XKeysymToKeycode(display_->connection, symbol);
  if (keycode == 0) return std::nullopt;
  // The server does not refuse a second grab by the same client, so duplicates are caught here.
  // Without this, unregistering one of them would release the key for both.
  for (const auto& [registration, grab] : grabs_) {
    if (grab.keycode == keycode && grab.mask == *mask) return std::nullopt;
  }
  // Flushes out errors of earlier requests before the reset, so that an error seen below belongs
  // to these grabs.
  XSync(display_->connection, False);
  lastXError = 0;
  for (unsigned int variant : lockVariants) {
    XGrabKey(display_->connection, keycode, *mask | variant, display_->root, False, GrabModeAsync, GrabModeAsync);
  }
  XSync(display_->connection, False);
  // One failed variant is enough to refuse the key. All four are released, as some may have
  // succeeded, and the second sync collects any errors before the reset.
  if (lastXError != 0) {
    for (unsigned int variant : lockVariants)
      XUngrabKey(display_->connection, keycode, *mask | variant, display_->root);
    XSync(display_->connection, False);
    lastXError = 0;
    return std::nullopt;
  }
  const Registration registration = next_++;
  grabs_.emplace(registration, Grab{keycode, *mask, identifier});
  return registration;
}

void X11GlobalHotkeyBackend::unregisterHotkey(Registration registration) {
  std::lock_guard lock(mutex_);
  auto it = grabs_.find(registration);
  if (it == grabs_.end()) return;
  for (unsigned int variant : lockVariants) {
    XUngrabKey(display_->connection, static_cast<int>(it->second.keycode), it->second.mask | variant, display_->root);
  }
  XFlush(display_->connection);
  grabs_.erase(it);
}

void X11GlobalHotkeyBackend::run() {
  const int connectionFd = ConnectionNumber(display_->connection);
  // Leaves out the lock bits, so all four grabbed variants compare equal to the stored mask:
  // command with Num Lock arrives as 64 | 16 = 80 and is reduced to 64.
  const unsigned int relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
  while (!stopping_) {
    std::vector<HotkeyIdentifier> pressed;
    {
      // Held only while events are drained, so the wait below does not block registration. Presses
      // are matched here, against the grabs as they stand now.
      std::lock_guard lock(mutex_);
      while (XPending(display_->connection) > 0) {
        XEvent event;
        XNextEvent(display_->connection, &event);
        if (event.type != KeyPress) continue;
        for (const auto& [registration, grab] : grabs_) {
          if (grab.keycode == event.xkey.keycode && grab.mask == (event.xkey.state & relevant)) {
            pressed.push_back(grab.identifier);
          }
        }
      }
    }
    for (const HotkeyIdentifier& identifier : pressed) {
      // Captures the chain rather than the backend, which may be destroyed before the main queue
      // gets to this press.
      MainQueue::post([chain = chain_, identifier] { chain->dispatch(identifier); });
    }
    // XSync in registerHotkey can move presses into Xlib's own queue, where the descriptor no
    // longer signals them. The 250 ms limit lets the next XPending find them anyway.
    pollfd fds[2] = {{connectionFd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    ::poll(fds, 2, 250);
  }
}

}  // namespace platform
