/*
 * Fixes the background's settings at construction, with the intensity already clamped, and turns
 * them into a backdrop view on each body call. Reduce-motion is not stored but read from the
 * environment each time, so a changed setting takes effect with the next body.
 */
#include "TarnKit/Design/TarnGroundBackground.h"

#include <cmath>

namespace tarn {

namespace {
// NaN needs its own test because every comparison with it is false, and it would otherwise be
// returned unchanged. For example, -0.2 gives 0, and both 2 and infinity give 1.35.
double clampedIntensity(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  return value > 1.35 ? 1.35 : value;
}
}  // namespace

TarnGroundBackground::TarnGroundBackground(TarnProductPalette palette, TarnBackgroundAtmosphere atmosphere,
                                           TarnBackgroundMotion motion, double intensity, bool showGrain,
                                           platform::Size focalShift)
    : palette_(palette),
      atmosphere_(atmosphere),
      motion_(motion),
      intensity_(clampedIntensity(intensity)),
      showGrain_(showGrain),
      focalShift_(focalShift) {}

TarnAtmosphericBackdropNSView::Configuration TarnGroundBackground::configuration(bool reduceMotion) const {
  return {palette_, atmosphere_, motion_, intensity_, showGrain_, focalShift_, reduceMotion};
}

platform::ui::View TarnGroundBackground::body(const platform::ui::ViewEnvironment& environment,
                                              TarnAtmosphericBackdropRepresentable::Context& context) const {
  // The view tree has no safe areas to ignore: the hosted node already reaches the edges it is given.
  return TarnAtmosphericBackdropRepresentable(configuration(environment.reduceMotion))
      .body(context)
      .allowsHitTesting(false);
}

}  // namespace tarn
