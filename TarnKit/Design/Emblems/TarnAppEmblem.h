#pragma once
// A suite application's emblem as a view: the renderer's image at scale 2 (one bitmap serves standard and
// high-density screens), resizable and fitted keeping its aspect, in a size-by-size frame, centred. A template
// image keeps only its shapes and is tinted by the foreground colour; otherwise it shows in its own colours.
#include "Platform/UI/View.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"

namespace tarn {

class TarnAppEmblem {
 public:
  static constexpr double imageScale = 2;

  TarnAppEmblem(TarnAppIdentity app, double size, bool asTemplate) : app_(app), size_(size), asTemplate_(asTemplate) {}

  TarnAppIdentity app() const { return app_; }
  double size() const { return size_; }
  bool asTemplate() const { return asTemplate_; }

  platform::ui::View body() const;

 private:
  TarnAppIdentity app_;
  double size_;
  bool asTemplate_;
};

}  // namespace tarn
