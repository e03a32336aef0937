#pragma once
// The background's geometry as data: the base gradient and four lobes per composition, and their drift.
#include <array>

#include "TarnKit/Design/TarnBackgroundAtmosphere.h"
#include "TarnKit/Design/TarnBackgroundMotion.h"
#include "TarnKit/Design/TarnBaseCanvasSpec.h"
#include "TarnKit/Design/TarnRegionalGlowLobe.h"

namespace tarn::TarnAtmosphereComposer {

TarnBaseCanvasSpec baseCanvas(TarnBackgroundAtmosphere atmosphere);
// abyssShadow, primaryBloom, secondaryBloom, ambientLift: bottom to top, and the index of each lobe's phase.
std::array<TarnRegionalGlowLobe, 4> lobes(TarnBackgroundAtmosphere atmosphere);
// The lobe drifted to time t (seconds); unchanged when the motion is still.
TarnRegionalGlowLobe animatedLobe(const TarnRegionalGlowLobe& lobe, int index, double t, TarnBackgroundMotion motion);

}  // namespace tarn::TarnAtmosphereComposer
