/*
 * Turns an atmosphere into plain numbers for drawing a background: a base canvas and four glow
 * lobes at rest, both read from fixed values. A lobe at rest can then be passed with its index and
 * a time to get a displaced copy. Nothing is stored between calls, so equal inputs give equal
 * results and times may be asked for in any order.
 */
#include "TarnKit/Design/TarnAtmosphereComposer.h"

#include <algorithm>
#include <cmath>

namespace tarn::TarnAtmosphereComposer {

namespace {

struct LobeRow {
  TarnUnitPoint center;
  double radiusX;
  double radiusY;
  double peakOpacity;
};
using Column = std::array<LobeRow, 4>;

// One column per concrete atmosphere, in declaration order; automatic uses the first.
constexpr std::array<Column, 5> kLobes = {{
    {{{{0.84, 0.14}, 0.44, 0.44, 0.74}, {{0.06, 0.34}, 0.34, 0.44, 0.7}, {{0.95, 0.68}, 0.32, 0.42, 0.66},
      {{0.1, 0.86}, 0.28, 0.3, 0.42}}},
    {{{{0.48, 0.88}, 0.42, 0.38, 0.72}, {{0.08, 0.22}, 0.36, 0.4, 0.68}, {{0.94, 0.74}, 0.34, 0.42, 0.66},
      {{0.9, 0.18}, 0.26, 0.28, 0.4}}},
    {{{{0.52, 0.12}, 0.46, 0.38, 0.74}, {{0.08, 0.78}, 0.36, 0.42, 0.7}, {{0.94, 0.72}, 0.34, 0.42, 0.66},
      {{0.06, 0.24}, 0.26, 0.3, 0.4}}},
    {{{{0.5, 0.5}, 0.38, 0.38, 0.7}, {{0.06, 0.24}, 0.34, 0.42, 0.7}, {{0.95, 0.78}, 0.34, 0.42, 0.68},
      {{0.95, 0.24}, 0.26, 0.3, 0.42}}},
    {{{{0.52, 0.28}, 0.4, 0.38, 0.7}, {{0.06, 0.48}, 0.34, 0.44, 0.7}, {{0.95, 0.34}, 0.34, 0.42, 0.68},
      {{0.88, 0.88}, 0.3, 0.28, 0.42}}},
}};

// Paired with the rows of a column by position, so reordering either one alone would give lobes
// the wrong role.
constexpr std::array<TarnGlowColorRole::Case, 4> kRoles = {TarnGlowColorRole::abyssShadow, TarnGlowColorRole::primaryBloom,
                                                           TarnGlowColorRole::secondaryBloom, TarnGlowColorRole::ambientLift};

// Relies on the concrete cases being numbered from 1 in the order of the table: case 1 shares
// column 0 with automatic, and case 5 reads column 4.
std::size_t column(TarnBackgroundAtmosphere atmosphere) {
  return atmosphere == TarnBackgroundAtmosphere::automatic ? 0 : static_cast<std::size_t>(atmosphere) - 1;
}

}  // namespace

TarnBaseCanvasSpec baseCanvas(TarnBackgroundAtmosphere atmosphere) {
  switch (static_cast<TarnBackgroundAtmosphere::Case>(atmosphere)) {
    case TarnBackgroundAtmosphere::automatic:
    case TarnBackgroundAtmosphere::sidebarBloom: return {{0.05, 0.15}, {0.95, 0.85}, true, false};
    case TarnBackgroundAtmosphere::auroraCanopy: return {{0.25, 0}, {0.75, 1}, true, false};
    case TarnBackgroundAtmosphere::horizonDrift: return {{0.5, 0}, {0.5, 1}, false, true};
    case TarnBackgroundAtmosphere::cornerSanctuary: return {{0, 0}, {1, 1}, true, true};
    case TarnBackgroundAtmosphere::stageSpotlight: return {{0.2, 0.2}, {0.9, 0.9}, true, false};
  }
  // Reached only for a value outside the listed cases, which gets a default spec.
  return {};
}

std::array<TarnRegionalGlowLobe, 4> lobes(TarnBackgroundAtmosphere atmosphere) {
  const Column& rows = kLobes[column(atmosphere)];
  std::array<TarnRegionalGlowLobe, 4> result;
  // The first lobe alone is marked as not scaling with intensity, which also selects the gentler
  // motion in animatedLobe.
  for (std::size_t i = 0; i < 4; ++i)
    result[i] = {kRoles[i], rows[i].center, rows[i].radiusX, rows[i].radiusY, rows[i].peakOpacity, i != 0};
  return result;
}

// The index shifts the phase so that the lobes do not move in step. Index 2 gives phi = 3.3 and,
// for a scaling lobe, r = 0.68 - 0.22 = 0.46.
TarnRegionalGlowLobe animatedLobe(const TarnRegionalGlowLobe& lobe, int index, double t, TarnBackgroundMotion motion) {
  if (motion == TarnBackgroundMotion::still) return lobe;
  const double phi = 1.65 * static_cast<double>(index);
  const double cx = lobe.center.x;
  const double cy = lobe.center.y;
  TarnRegionalGlowLobe moved = lobe;
  if (lobe.scalesWithIntensity) {
    const double r = 0.68 - 0.11 * static_cast<double>(index % 3);
    // The weights in each sum add up to 1, so the last factor is the furthest shift: a lobe at x =
    // 0.48 moves up to 0.22 sideways and 0.1 vertically, one at x = 0.94 up to 0.08 and 0.26.
    const bool central = cx > 0.2 && cx < 0.8;
    const double dx = (0.76 * std::sin(phi + r * t) + 0.24 * std::cos(0.62 * r * t - phi)) * (central ? 0.22 : 0.08);
    const double dy =
        (0.74 * std::cos(1.1 * phi + 0.92 * r * t) + 0.26 * std::sin(phi + 1.45 * r * t)) * (central ? 0.1 : 0.26);
    const double a = std::sin(0.55 * t + 1.5 * phi);
    // The radii change in opposite directions: at a = 1 the width factor is 1.15 and the height
    // factor 0.89.
    moved.radiusX = lobe.radiusX * (1 + 0.15 * a);
    moved.radiusY = lobe.radiusY * (1 - 0.11 * a);
    const double b = std::sin(0.72 * t + phi);
    const double k = lobe.role == TarnGlowColorRole::ambientLift ? 0.24 : 0.14;
    // A peak of 0.7 with k = 0.14 reaches at most 0.798; the cap takes effect only for peaks above
    // about 0.72.
    moved.peakOpacity = std::min(lobe.peakOpacity * (1 + b * k), 0.82);
    // The centre is not clamped, so x = 0.95 can reach 1.03.
    moved.center = {cx + dx, cy + dy};
  } else {
    moved.center = {cx + 0.03 * std::sin(0.34 * t + phi), cy + 0.03 * std::cos(0.28 * t + 1.2 * phi)};
  }
  return moved;
}

}  // namespace tarn::TarnAtmosphereComposer
