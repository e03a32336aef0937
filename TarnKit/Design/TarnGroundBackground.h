#pragma once
// The full-window animated background applications place behind their content: the backdrop view with the
// given palette, atmosphere, motion, intensity (kept within 0...1.35; a NaN counts as 0), grain flag and focal
// shift, and the reduce-motion setting of the environment. It never takes a click.
#include "Platform/Foundation/Size.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewEnvironment.h"
#include "TarnKit/Design/TarnAtmosphericBackdropRepresentable.h"

namespace tarn {

class TarnGroundBackground {
 public:
  TarnGroundBackground(TarnProductPalette palette,
                       TarnBackgroundAtmosphere atmosphere = TarnBackgroundAtmosphere::automatic,
                       TarnBackgroundMotion motion = TarnBackgroundMotion::oceanDrift, double intensity = 1,
                       bool showGrain = false, platform::Size focalShift = {});

  TarnProductPalette palette() const { return palette_; }
  TarnBackgroundAtmosphere atmosphere() const { return atmosphere_; }
  TarnBackgroundMotion motion() const { return motion_; }
  double intensity() const { return intensity_; }
  bool showGrain() const { return showGrain_; }
  platform::Size focalShift() const { return focalShift_; }

  // The configuration the body hands the backdrop.
  TarnAtmosphericBackdropNSView::Configuration configuration(bool reduceMotion) const;
  platform::ui::View body(const platform::ui::ViewEnvironment& environment,
                          TarnAtmosphericBackdropRepresentable::Context& context) const;

 private:
  TarnProductPalette palette_;
  TarnBackgroundAtmosphere atmosphere_;
  TarnBackgroundMotion motion_;
  double intensity_;
  bool showGrain_;
  platform::Size focalShift_;
};

}  // namespace tarn
