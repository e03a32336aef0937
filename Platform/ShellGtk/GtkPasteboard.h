#pragma once
// The general pasteboard on the display's clipboard, so a screenshot copied in any program can be pasted here and
// whatever is copied here reaches the others: plain text, PNG and TIFF pictures, in both directions. Reading waits
// for the owning program's answer while serving the GLib loop, up to a deadline; an answer larger than the limit
// is refused rather than held. Only the main thread (GTK's) reads or writes; elsewhere the calls give nothing.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "Platform/Pasteboard/Pasteboard.h"

typedef struct _GdkClipboard GdkClipboard;

namespace platform::shell::gtk {

class GtkPasteboard final : public Pasteboard {
 public:
  // A picture larger than any screenshot: the most bytes taken from another program.
  static constexpr std::size_t maxTransferBytes = 64u * 1024 * 1024;
  static constexpr std::chrono::milliseconds transferTimeout{3000};

  // The default display's clipboard (GtkMainLoop::initialize must have succeeded).
  GtkPasteboard();
  // Installs a pasteboard on the display's clipboard as the general one; false without a display.
  static bool installAsGeneral();

  std::optional<std::string> data(std::string_view type) const override;
  std::optional<GraphicsImage> image() const override;
  bool setString(std::string_view text) override;
  // Puts the bytes there under the type (plain text, PNG or TIFF), replacing what was there.
  bool setData(std::string_view type, std::string bytes);
  // Puts the picture there as PNG and TIFF, so every program finds a form it reads.
  bool setImage(const GraphicsImage& image);

  // Whether the clipboard offers the type now (another program's offer arrives shortly after it copies).
  bool offers(std::string_view type) const;

 private:
  bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
  GdkClipboard* clipboard_ = nullptr;
  std::thread::id mainThread_;
};

}  // namespace platform::shell::gtk
