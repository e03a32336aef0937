/*
 * Drives the backdrop view through fake providers, a manual scheduler and an overridden layer
 * clock, and checks the layers and animations it produces. A configuration becomes a base gradient
 * plus four lobe layers, layout gives them their geometry, and the motion check then attaches or
 * removes looping animations. The drift runs only when the configuration allows motion, the canvas
 * is large enough, the view is in a window and no provider reports a reason to pause. Many tests
 * change the clock before an event and read the drift's begin time afterwards, which tells a
 * restarted drift from one left alone.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "Platform/UI/FakeApplicationHiddenProvider.h"
#include "Platform/UI/FakeLowPowerProvider.h"
#include "Platform/UI/FakeScreenSleepProvider.h"
#include "Platform/UI/FakeWindowMiniaturizedProvider.h"
#include "Platform/UI/FakeWindowOcclusionProvider.h"
#include "Platform/UI/LayerClock.h"
#include "Platform/UI/LayerEvaluator.h"
#include "Platform/UI/ManualDelayedScheduler.h"
#include "Platform/UI/PlatformProfileLowPowerProvider.h"
#include "TarnKit/Design/TarnAtmosphereComposer.h"
#include "TarnKit/Design/TarnAtmosphericBackdropNSView.h"
#include "TarnKit/Design/TarnRetinaGradientFactory.h"
#include "tests/Support/TestSupport.h"

// Configurations are written with designated initialisers naming only the fields a test changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tarn {
namespace {

using platform::GraphicsColor;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::ui::KeyframeAnimation;
using platform::ui::Layer;
using platform::ui::LayerEvaluator;
using platform::ui::LayerValue;
using View = TarnAtmosphericBackdropNSView;

constexpr platform::ui::WindowId kWindow = 1;

// Collects the keys of an action table and checks on the way that each action is null. A null
// action tells the layer not to animate that property implicitly, so a frame or colour set by the
// view takes effect at once. Returning a set makes the comparison independent of the table's
// order.
std::set<std::string> keysOf(const Layer::ActionTable& table) {
  std::set<std::string> keys;
  for (const auto& [key, action] : table) {
    EXPECT_FALSE(action.has_value()) << key;  // a null action
    keys.insert(key);
  }
  return keys;
}

// Holds the fakes that a test shares with its views, so that changing a fake here is what the view
// observes. There are two separate notions of time: now feeds the layer clock and stamps new
// animations, while the scheduler runs delayed work only when a test advances it. Moving one does
// not move the other.
class TarnAtmosphericBackdropTests : public ::testing::Test {
 protected:
  TarnAtmosphericBackdropTests() : clock_([this] { return now; }) {}

  View::Providers providers() {
    // The last entry is the bundle identifier. Leaving it empty makes an automatic atmosphere
    // follow the palette, so tests that want the identifier route have to set it themselves.
    return {application, lowPower, screens, occlusion, miniaturized, scheduler, std::nullopt};
  }
  // A view of 800 x 500 points in a visible window.
  std::shared_ptr<View> shown(View::Configuration config = {}) {
    // The size is set before the window, so the view already has a laid-out canvas when it becomes
    // visible and the default configuration starts drifting at once. Moving to the window also
    // leaves two follow-ups pending in the scheduler.
    auto view = View::create(config, providers());
    view->setFrameSize({800, 500});
    view->moveToWindow(kWindow);
    return view;
  }
  // A single key on a single lobe counts as animated, so a false result means that drift, scales
  // and breath are gone from all the lobes.
  static bool animated(const View& view) {
    for (const auto& lobe : view.lobeLayers())
      if (!lobe->animationKeys().empty()) return true;
    return false;
  }
  // Reads the start time from lobe 1 without checking that the animation exists, so call it only
  // while the drift is running.
  static double driftBegin(const View& view) { return view.lobeLayers()[1]->animation(View::driftKey)->beginTime; }

 public:
  double now = 1000;
  std::shared_ptr<platform::ui::FakeApplicationHiddenProvider> application =
      std::make_shared<platform::ui::FakeApplicationHiddenProvider>();
  std::shared_ptr<platform::ui::FakeLowPowerProvider> lowPower = std::make_shared<platform::ui::FakeLowPowerProvider>();
  std::shared_ptr<platform::ui::FakeScreenSleepProvider> screens =
      std::make_shared<platform::ui::FakeScreenSleepProvider>();
  std::shared_ptr<platform::ui::FakeWindowOcclusionProvider> occlusion =
      std::make_shared<platform::ui::FakeWindowOcclusionProvider>();
  std::shared_ptr<platform::ui::FakeWindowMiniaturizedProvider> miniaturized =
      std::make_shared<platform::ui::FakeWindowMiniaturizedProvider>();
  std::shared_ptr<platform::ui::ManualDelayedScheduler> scheduler =
      std::make_shared<platform::ui::ManualDelayedScheduler>();

 private:
  // Declared after now, so the override is installed once now has its value and is removed before
  // now goes away. Moving it above now would break that order.
  platform::ui::LayerClock::Override clock_;
};

TEST_F(TarnAtmosphericBackdropTests, TheLayerTreeIsTheBaseThenTheFourLobesWithoutImplicitAnimation) {
  const auto view = View::create({}, providers());
  const auto& root = view->layer();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->isGeometryFlipped());
  EXPECT_TRUE(root->masksToBounds());
  EXPECT_TRUE(view->isFlipped());
  EXPECT_TRUE(view->isOpaque());
  // Sublayers are drawn from back to front, so the base has to come first or it would cover the
  // glows. The lobes keep the order of the composer's table, with the shadow directly above the
  // base.
  ASSERT_EQ(root->sublayers().size(), 5u);
  EXPECT_EQ(root->sublayers()[0], view->baseLayer());
  ASSERT_EQ(view->lobeLayers().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(root->sublayers()[i + 1], view->lobeLayers()[i]);

  // The root has only geometry to silence. The base adds colors and the lobes add opacity, the
  // properties that would otherwise fade when they are set.
  EXPECT_EQ(keysOf(root->actions()), (std::set<std::string>{"bounds", "position", "frame"}));
  EXPECT_EQ(keysOf(view->baseLayer()->actions()), (std::set<std::string>{"bounds", "position", "frame", "colors"}));
  for (const auto& lobe : view->lobeLayers()) {
    EXPECT_EQ(keysOf(lobe->actions()), (std::set<std::string>{"bounds", "position", "frame", "opacity"}));
    EXPECT_EQ(lobe->type(), platform::ui::GradientLayer::Type::radial);
    EXPECT_EQ(lobe->startPoint(), (Point{0.5, 0.5}));
    EXPECT_EQ(lobe->endPoint(), (Point{1, 1}));
    const auto& locations = TarnRetinaGradientFactory::radialLocations();
    EXPECT_EQ(lobe->locations(), std::vector<double>(locations.begin(), locations.end()));
    EXPECT_EQ(lobe->bounds().width(), 0);  // sized by layout
  }
  EXPECT_FALSE(animated(*view));
  EXPECT_TRUE(view->baseLayer()->animationKeys().empty());
  EXPECT_EQ(view->hitTest({10, 10}), nullptr);  // clicks go to what lies behind
}

TEST_F(TarnAtmosphericBackdropTests, BaseGradientFollowsTheComposition) {
  const TarnAtmospherePalette colours = TarnProductPalette(TarnProductPalette::deepCobalt).atmospherePalette();
  const GraphicsColor shadow = tarnHexColor(colours.shadowHex), abyss = tarnHexColor(colours.abyssHex);
  // The middle stop sits at 0.52 when both ends take the shadow colour, as in cornerSanctuary, and
  // at 0.62 when only one end does.
  struct Case {
    TarnBackgroundAtmosphere atmosphere;
    std::vector<GraphicsColor> colours;
    double middle;
  } cases[] = {
      {TarnBackgroundAtmosphere::cornerSanctuary, {shadow, abyss, shadow}, 0.52},
      {TarnBackgroundAtmosphere::horizonDrift, {abyss, abyss, shadow}, 0.62},
      {TarnBackgroundAtmosphere::sidebarBloom, {shadow, abyss, abyss}, 0.62},
      // Automatic with no bundle identifier: the palette's default, cornerSanctuary for cobalt.
      {TarnBackgroundAtmosphere::automatic, {shadow, abyss, shadow}, 0.52},
  };
  for (const Case& c : cases) {
    const auto view =
        View::create({.palette = TarnProductPalette::deepCobalt, .atmosphere = c.atmosphere}, providers());
    EXPECT_EQ(view->baseLayer()->colors(), c.colours) << c.atmosphere.rawValue();
    EXPECT_EQ(view->baseLayer()->locations(), (std::vector<double>{0, c.middle, 1}));
    // The atmosphere is resolved before its canvas is looked up. Without that step automatic would
    // get the canvas of sidebarBloom, the composer's fallback, instead of cornerSanctuary for
    // cobalt.
    const TarnBaseCanvasSpec canvas =
        TarnAtmosphereComposer::baseCanvas(c.atmosphere.resolved(TarnProductPalette::deepCobalt, std::nullopt));
    EXPECT_EQ(view->baseLayer()->startPoint(), (Point{canvas.startPoint.x, canvas.startPoint.y}));
    EXPECT_EQ(view->baseLayer()->endPoint(), (Point{canvas.endPoint.x, canvas.endPoint.y}));
  }
  // The maker's bundle identifier picks the automatic composition.
  View::Providers maker = providers();
  maker.bundleIdentifier = "com.veyra.demo";
  const auto view = View::create({.palette = TarnProductPalette::deepAmber}, maker);
  const TarnAtmospherePalette amber = TarnProductPalette(TarnProductPalette::deepAmber).atmospherePalette();
  EXPECT_EQ(view->baseLayer()->locations()[1], 0.52);  // cornerSanctuary, not amber's horizonDrift
  // The identifier changes the arrangement only: the colours still come from the amber palette.
  EXPECT_EQ(view->baseLayer()->colors()[0], tarnHexColor(amber.shadowHex));
}

// Intensity multiplies the three glows but not the shadow, whose peak stays at 0.74 in each row.
// At 0.5 the primary glow goes from 0.7 to 0.35, and at 0 only the shadow is left.
TEST_F(TarnAtmosphericBackdropTests, LobeColoursTakeTheRolesPaletteColourAndTheCappedPeak) {
  const TarnProductPalette palette = TarnProductPalette::deepViolet;
  const auto colours = palette.atmospherePalette();
  const auto lobes = TarnAtmosphereComposer::lobes(TarnBackgroundAtmosphere::sidebarBloom);
  struct Case {
    double intensity;
    double peaks[4];
  } cases[] = {
      {1, {0.74, 0.7, 0.66, 0.42}},
      {0.5, {0.74, 0.35, 0.33, 0.21}},
      {1.35, {0.74, 0.92, 0.891, 0.567}},  // 0.7 x 1.35 = 0.945 is capped at 0.92
      {0, {0.74, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto view = View::create(
        {.palette = palette, .atmosphere = TarnBackgroundAtmosphere::sidebarBloom, .intensity = c.intensity},
        providers());
    for (std::size_t i = 0; i < 4; ++i) {
      const auto expected = TarnRetinaGradientFactory::radialColors(lobes[i].role.hex(colours), c.peaks[i]);
      const auto& actual = view->lobeLayers()[i]->colors();
      ASSERT_EQ(actual.size(), 9u);
      for (std::size_t k = 0; k < 9; ++k) {
        // Alpha is a product of intensity, peak and falloff weight, so it is compared with a
        // tolerance. The colour channels come straight from the palette's hex value and must match
        // exactly.
        EXPECT_NEAR(actual[k].alpha, expected[k].alpha, 1e-12) << c.intensity << " lobe " << i;
        EXPECT_EQ(actual[k].red, expected[k].red);
      }
    }
  }
}

// A NaN is unequal to itself, so if it were kept in the configuration each update would look like
// a change and rebuild the lobes. Replacing it with 0 before the comparison avoids that and also
// keeps NaN out of the colour alphas.
TEST_F(TarnAtmosphericBackdropTests, ANaNIntensityCountsAsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto view = View::create({.intensity = nan}, providers());
  EXPECT_EQ(view->config().intensity, 0);
  for (const auto& lobe : view->lobeLayers())
    for (const GraphicsColor& colour : lobe->colors()) EXPECT_FALSE(std::isnan(colour.alpha));
  EXPECT_EQ(view->lobeLayers()[1]->colors()[0].alpha, 0);
  // The same NaN again is no change: nothing is rebuilt.
  const auto before = view->lobeLayers()[1];
  view->update({.intensity = nan});
  EXPECT_EQ(view->lobeLayers()[1], before);
}

// A lobe's centre and radii are fractions of the canvas, and its bounds span twice the radius on
// each axis. For lobe 2, centred at (0.94, 0.74) with radii 0.34 and 0.42, an 800 x 500 canvas
// gives position (752, 370) and size 544 x 420.
TEST_F(TarnAtmosphericBackdropTests, LayoutPlacesAndSizesTheLobesAndFocalShiftMovesThem) {
  const auto lobes = TarnAtmosphereComposer::lobes(TarnBackgroundAtmosphere::auroraCanopy);
  const View::Configuration still{.atmosphere = TarnBackgroundAtmosphere::auroraCanopy,
                                  .motion = TarnBackgroundMotion::still};
  const auto view = shown(still);
  EXPECT_EQ(view->baseLayer()->frame(), Rect(0, 0, 800, 500));
  EXPECT_EQ(view->lastLaidOutSize(), (Size{800, 500}));
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& layer = *view->lobeLayers()[i];
    EXPECT_NEAR(layer.position().x, 800 * lobes[i].center.x, 1e-9);
    EXPECT_NEAR(layer.position().y, 500 * lobes[i].center.y, 1e-9);
    EXPECT_NEAR(layer.bounds().width(), 2 * 800 * lobes[i].radiusX, 1e-9);
    EXPECT_NEAR(layer.bounds().height(), 2 * 500 * lobes[i].radiusY, 1e-9);
    EXPECT_TRUE(layer.animationKeys().empty());  // laid out without implicit animation
  }
  View::Configuration shifted = still;
  shifted.focalShift = {0.1, 0};
  view->update(shifted);
  // The shadow follows only a quarter of the shift: 0.1 of 800 is 80 points for the glows but 20
  // for the shadow.
  EXPECT_NEAR(view->lobeLayers()[0]->position().x, 800 * lobes[0].center.x + 800 / 40.0, 1e-9);
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_NEAR(view->lobeLayers()[i]->position().x, 800 * lobes[i].center.x + 80, 1e-9);
  EXPECT_NEAR(view->lobeLayers()[2]->position().y, 500 * lobes[2].center.y, 1e-9);

  // A tiny canvas still gives each lobe at least 2 x 2 points.
  view->setFrameSize({3, 2});
  for (const auto& lobe : view->lobeLayers()) EXPECT_GE(lobe->bounds().height(), 2);
}

TEST_F(TarnAtmosphericBackdropTests, TheDriftHasItsKeysDurationsValuesAndTiming) {
  const auto view = shown({.atmosphere = TarnBackgroundAtmosphere::sidebarBloom});
  const auto lobes = TarnAtmosphereComposer::lobes(TarnBackgroundAtmosphere::sidebarBloom);
  const double inf = std::numeric_limits<double>::infinity();
  // Each row gives the drift's duration d, the scale swing g and the breath depth b of one lobe.
  // The other loops derive from d: for lobe 1 the drift takes 11.5 s, the swell 0.82 * 11.5 = 9.43
  // s and the breath 0.7 * 11.5 = 8.05 s. Their differing lengths keep the loops from restarting
  // together each time.
  struct Case {
    double d, g, b;  // b = 0: no breath
  } cases[] = {{9, 0.04, 0}, {11.5, 0.18, 0.22}, {14, 0.18, 0.22}, {16.5, 0.18, 0.34}};
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    const Layer& layer = *view->lobeLayers()[static_cast<std::size_t>(i)];
    std::vector<std::string> keys = {View::driftKey, View::scaleXKey, View::scaleYKey};
    if (c.b > 0) keys.push_back(View::breathKey);
    EXPECT_EQ(layer.animationKeys(), keys) << i;

    const KeyframeAnimation& drift = *layer.animation(View::driftKey);
    EXPECT_EQ(drift.keyPath, "position");
    EXPECT_EQ(drift.duration, c.d);
    EXPECT_EQ(drift.repeatCount, inf);
    // Paced mode spreads time by distance along the path, so the lobe keeps a constant speed
    // although the sampled points are not evenly spaced.
    EXPECT_EQ(drift.calculationMode, KeyframeAnimation::CalculationMode::paced);
    EXPECT_FALSE(drift.removedOnCompletion);
    EXPECT_EQ(drift.beginTime, now);
    ASSERT_TRUE(drift.path.has_value());
    const auto& elements = drift.path->elements();
    // The curve is sampled at 56 steps of a full turn. Element 0 is the move, elements 1 to 56 are
    // the lines and the last one closes the path, so an element's index is also its sample number.
    ASSERT_EQ(elements.size(), 58u);  // a move, 56 lines, closed
    EXPECT_EQ(elements.front().kind, platform::GraphicsPath::Kind::move);
    EXPECT_EQ(elements.back().kind, platform::GraphicsPath::Kind::close);
    // The path's first point for this lobe's amplitudes.
    const double phi = 1.65 * i, cx = lobes[static_cast<std::size_t>(i)].center.x;
    double ax = 0.035, ay = 0.03;
    if (i > 0) {
      // A lobe near the left or right edge swings mostly up and down. Lobe 3, at x = 0.1, gets
      // amplitudes of 0.085 * 800 = 68 points across and 0.28 * 500 = 140 points down, whereas a
      // central lobe would get 192 and 55.
      const bool side = cx >= 0.82 || cx <= 0.18;
      ax = side ? 0.085 : 0.24;
      ay = side ? 0.28 : 0.11;
    }
    const Point origin = layer.position();
    EXPECT_NEAR(elements.front().points[0].x,
                origin.x + 800 * ax * (0.76 * std::sin(phi) + 0.24 * std::cos(-0.7 * phi)), 1e-9);
    EXPECT_NEAR(elements.front().points[0].y,
                origin.y + 500 * ay * (0.78 * std::cos(1.1 * phi) + 0.22 * std::sin(0.6 * phi)), 1e-9);
    // Sample 10 checks the shape beyond its starting point. The angle enters the horizontal
    // formula as one and two whole turns per loop, so the curve meets its start again after sample
    // 56.
    const double theta = 2 * std::numbers::pi * 10 / 56;
    EXPECT_NEAR(elements[10].points[0].x,
                origin.x + 800 * ax * (0.76 * std::sin(phi + theta) + 0.24 * std::cos(2 * theta - 0.7 * phi)), 1e-9);

    const KeyframeAnimation& sx = *layer.animation(View::scaleXKey);
    const KeyframeAnimation& sy = *layer.animation(View::scaleYKey);
    EXPECT_EQ(sx.keyPath, "transform.scale.x");
    EXPECT_EQ(sy.keyPath, "transform.scale.y");
    // Width and height change in opposition and both return to 1, which lets the loop repeat
    // without a jump. With g = 0.18 the width runs 1, 1.18, 1, 0.8524, 1 while the height runs 1,
    // 0.8704, 1, 1.1512, 1.
    EXPECT_EQ(sx.values, (std::vector<LayerValue>{1.0, 1 + c.g, 1.0, 1 - 0.82 * c.g, 1.0}));
    EXPECT_EQ(sy.values, (std::vector<LayerValue>{1.0, 1 - 0.72 * c.g, 1.0, 1 + 0.84 * c.g, 1.0}));
    for (const KeyframeAnimation* swell : {&sx, &sy}) {
      EXPECT_NEAR(swell->duration, 0.82 * c.d, 1e-12);
      EXPECT_EQ(swell->repeatCount, inf);
      EXPECT_EQ(swell->timingFunction, KeyframeAnimation::TimingFunction::easeInEaseOut);
      EXPECT_EQ(swell->calculationMode, KeyframeAnimation::CalculationMode::linear);
      EXPECT_TRUE(swell->keyTimes.empty());  // evenly spaced
      EXPECT_FALSE(swell->removedOnCompletion);
    }
    if (c.b == 0) continue;
    const KeyframeAnimation& breath = *layer.animation(View::breathKey);
    EXPECT_EQ(breath.keyPath, "opacity");
    EXPECT_NEAR(breath.duration, 0.7 * c.d, 1e-12);
    EXPECT_EQ(breath.timingFunction, KeyframeAnimation::TimingFunction::easeInEaseOut);
    // The opacity keyframes are rounded to float before they are stored as double. The expected
    // values need the same rounding, because the comparison is exact. With b = 0.22 they are about
    // 1, 0.901, 0.78, 0.901 and 1.
    const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    EXPECT_EQ(breath.values, (std::vector<LayerValue>{f(1), f(1 - 0.45 * c.b), f(1 - c.b), f(1 - 0.45 * c.b), f(1)}));
  }
}

TEST_F(TarnAtmosphericBackdropTests, TheEvaluatorShowsTheDriftAndEachLoopJoinsTheNext) {
  const auto view = shown();
  const Layer& lobe = *view->lobeLayers()[2];  // 14 s drift, 11.48 s swell, 9.8 s breath
  // At the begin time the lobe is shown at the path's first point, which is offset from its
  // laid-out position, while scale and opacity still have their resting values.
  const auto start = LayerEvaluator::presented(lobe, now);
  const auto& path = lobe.animation(View::driftKey)->path->elements();
  EXPECT_NEAR(start.position.x, path.front().points[0].x, 1e-9);
  EXPECT_EQ(start.scaleX, 1);
  EXPECT_EQ(start.opacity, 1);
  const auto later = LayerEvaluator::presented(lobe, now + 5);
  EXPECT_NE(later.position, start.position);
  EXPECT_NE(later.scaleX, 1);
  EXPECT_LT(later.opacity, 1);
  EXPECT_GE(later.opacity, 0.78 - 1e-6);
  // Halfway through the breath the opacity is at its lowest keyframe.
  EXPECT_NEAR(LayerEvaluator::presented(lobe, now + 4.9).opacity, static_cast<float>(0.78), 1e-6);
  // Only the drift has completed a whole loop after 14 s. The swell and the breath are partway
  // through theirs, so position alone is compared.
  const auto looped = LayerEvaluator::presented(lobe, now + 14);
  EXPECT_NEAR(looped.position.x, start.position.x, 1e-6);
  EXPECT_NEAR(looped.position.y, start.position.y, 1e-6);
  // The drift moves at constant speed: equal times cover equal path lengths.
  auto step = [&](double t) {
    const Point a = LayerEvaluator::presented(lobe, now + t).position;
    const Point b = LayerEvaluator::presented(lobe, now + t + 0.01).position;
    return std::hypot(b.x - a.x, b.y - a.y);
  };
  EXPECT_NEAR(step(1), step(6), step(1) * 0.05);
}

// Runs the events that normally lead to a playback check, namely a resize, the delayed follow-ups
// and an activation, and expects none of them to start a drift that the configuration rules out.
TEST_F(TarnAtmosphericBackdropTests, StillMotionAndReducedMotionNeverAnimate) {
  for (const View::Configuration& config :
       {View::Configuration{.motion = TarnBackgroundMotion::still}, View::Configuration{.reduceMotion = true}}) {
    const auto view = shown(config);
    EXPECT_FALSE(view->shouldRunMotion());
    EXPECT_FALSE(animated(*view));
    view->setFrameSize({900, 600});
    scheduler->advance(1);
    application->activate();
    EXPECT_FALSE(animated(*view));
    for (const auto& lobe : view->lobeLayers())
      EXPECT_EQ(LayerEvaluator::presented(*lobe, now + 3).position, lobe->position());
  }
  // Switching reduce motion on stops a running drift; off starts it again.
  const auto view = shown();
  ASSERT_TRUE(animated(*view));
  // An update replaces the whole configuration, so the empty one further down resets reduceMotion
  // to its default and allows motion again.
  view->update({.reduceMotion = true});
  EXPECT_FALSE(animated(*view));
  view->update({});
  EXPECT_TRUE(animated(*view));
}

TEST_F(TarnAtmosphericBackdropTests, EveryVisibilityInputPausesAndItsReverseRestartsFromTheStart) {
  // The setter takes true for the state that should pause the motion and false for its reverse.
  // Inputs with the opposite sense, such as visibility, are inverted in their row.
  struct Case {
    const char* name;
    std::function<void(TarnAtmosphericBackdropTests&, View&, bool)> set;
  } cases[] = {
      {"hidden", [](auto& t, View&, bool on) { t.application->setHidden(on); }},
      {"low power", [](auto& t, View&, bool on) { t.lowPower->setLowPowerEnabled(on); }},
      {"screens asleep", [](auto& t, View&, bool on) { on ? t.screens->sleep() : t.screens->wake(); }},
      {"miniaturised", [](auto& t, View&, bool on) { t.miniaturized->setMiniaturized(kWindow, on); }},
      {"occluded", [](auto& t, View&, bool on) { t.occlusion->setOccluded(kWindow, on); }},
      {"not visible", [](auto& t, View&, bool on) { t.occlusion->setVisible(kWindow, !on); }},
      {"no window", [](auto&, View& v, bool on) { v.moveToWindow(on ? std::nullopt : std::optional(kWindow)); }},
  };
  for (const Case& c : cases) {
    now = 1000;
    const auto view = shown();
    ASSERT_TRUE(animated(*view)) << c.name;
    c.set(*this, *view, true);
    EXPECT_FALSE(view->shouldRunMotion()) << c.name;
    EXPECT_FALSE(animated(*view)) << c.name;
    // At rest the lobes show their laid-out geometry and opacity.
    const auto rest = LayerEvaluator::presented(*view->lobeLayers()[1], now + 2);
    EXPECT_EQ(rest.position, view->lobeLayers()[1]->position()) << c.name;
    EXPECT_EQ(rest.opacity, 1) << c.name;
    // Moving the clock while the view is paused separates a fresh start from a resumed one: the
    // begin time has to be 1100, not the old 1000.
    now = 1100;
    c.set(*this, *view, false);
    EXPECT_TRUE(view->shouldRunMotion()) << c.name;
    ASSERT_TRUE(animated(*view)) << c.name;
    EXPECT_EQ(driftBegin(*view), 1100) << c.name;
    // Runs out the delayed follow-ups of this view, so that they do not carry over into the next
    // case, which uses the same scheduler.
    scheduler->advance(1);
  }
  // Another window's change re-checks but looks only at this view's own window.
  now = 1000;
  const auto view = shown();
  occlusion->setOccluded(kWindow + 1, true);
  miniaturized->setMiniaturized(kWindow + 1, true);
  EXPECT_TRUE(animated(*view));
  EXPECT_EQ(driftBegin(*view), 1000);  // a running drift is left alone
}

TEST_F(TarnAtmosphericBackdropTests, DisplaySleepStopsTheMotionEvenInAVisibleWindow) {
  const auto view = shown();
  screens->sleep();
  EXPECT_TRUE(view->screenAsleep());
  EXPECT_FALSE(animated(*view));
  // A change of key or main window makes the view check its playback again. The sleeping screen
  // must still win over a visible window, or the drift would restart on a dark display.
  occlusion->postKeyOrMainChange();  // the window is still visible
  EXPECT_FALSE(animated(*view));
  screens->wake();
  EXPECT_FALSE(view->screenAsleep());
  EXPECT_TRUE(animated(*view));
}

TEST_F(TarnAtmosphericBackdropTests, OnlyARealResizeRestartsTheDrift) {
  const auto view = shown();
  now = 1010;
  // A change of 0.4 points counts as no resize, and the remembered size stays at 800. Later sizes
  // are compared with that laid-out size, not with the last one set: 800.6 is only 0.2 away from
  // 800.4 but 0.6 away from 800, so it triggers a layout. Small steps therefore cannot add up
  // unnoticed.
  view->setFrameSize({800.4, 500});
  EXPECT_EQ(driftBegin(*view), 1000);
  EXPECT_EQ(view->lastLaidOutSize(), (Size{800, 500}));
  view->layout();
  EXPECT_EQ(driftBegin(*view), 1000);
  view->setFrameSize({800.6, 500});
  EXPECT_EQ(driftBegin(*view), 1010);
  EXPECT_EQ(view->lastLaidOutSize(), (Size{800.6, 500}));
  now = 1020;
  // The height alone is enough: it drops by 0.6 while the width stays as it was.
  view->setFrameSize({800.6, 499.4});
  EXPECT_EQ(driftBegin(*view), 1020);
  // One point or less is neither laid out nor animated.
  const auto tiny = View::create({}, providers());
  // One side of a single point is enough to skip layout, even though the other is 300. The
  // remembered size stays at zero.
  tiny->setFrameSize({1, 300});
  tiny->moveToWindow(kWindow);
  EXPECT_FALSE(animated(*tiny));
  EXPECT_EQ(tiny->lastLaidOutSize(), (Size{0, 0}));
}

TEST_F(TarnAtmosphericBackdropTests, WhatEachConfigurationChangeRedoes) {
  const auto view = shown();
  // Layer identity shows whether a rebuild took place. Holding the old pointer also keeps its
  // address from being reused by a new layer, which would make the comparison meaningless.
  const auto lobe = view->lobeLayers()[1];
  now = 1050;
  // Grain alone: neither a rebuild nor a relayout; playback is re-checked.
  view->update({.showGrain = true});
  EXPECT_TRUE(view->config().showGrain);
  EXPECT_EQ(view->lobeLayers()[1], lobe);
  EXPECT_EQ(driftBegin(*view), 1000);
  // Geometry: a relayout that attaches the drift afresh, on the same layers.
  now = 1060;
  view->update({.showGrain = true, .focalShift = {0, 0.05}});
  EXPECT_EQ(view->lobeLayers()[1], lobe);
  EXPECT_EQ(driftBegin(*view), 1060);
  // Appearance: new lobe layers, laid out and drifting.
  now = 1070;
  view->update({.palette = TarnProductPalette::deepCyan, .showGrain = true, .focalShift = {0, 0.05}});
  EXPECT_NE(view->lobeLayers()[1], lobe);
  // The replaced layer still exists, since the test holds it, but it must be detached from the
  // tree. Otherwise old and new lobes would be drawn together, and the count of five below would
  // be exceeded.
  EXPECT_EQ(lobe->superlayer(), nullptr);
  EXPECT_EQ(view->layer()->sublayers().size(), 5u);
  EXPECT_GT(view->lobeLayers()[1]->bounds().width(), 0);
  EXPECT_EQ(driftBegin(*view), 1070);
  const auto rebuilt = view->lobeLayers()[1];
  // Intensity is part of the lobe colours, so changing it rebuilds the layers just as a new
  // palette does.
  view->update({.palette = TarnProductPalette::deepCyan, .intensity = 0.5, .showGrain = true, .focalShift = {0, 0.05}});
  EXPECT_NE(view->lobeLayers()[1], rebuilt);
  // The same configuration again does nothing.
  const auto same = view->lobeLayers()[1];
  now = 1080;
  view->update(view->config());
  EXPECT_EQ(view->lobeLayers()[1], same);
  EXPECT_EQ(driftBegin(*view), 1070);
}

TEST_F(TarnAtmosphericBackdropTests, MiniaturisingRemovesEveryAnimationAndComingBackAttachesThemAfresh) {
  const auto view = shown();
  miniaturized->setMiniaturized(kWindow, true);
  for (const auto& lobe : view->lobeLayers()) EXPECT_TRUE(lobe->animationKeys().empty());
  now = 1200;
  miniaturized->setMiniaturized(kWindow, false);
  for (const auto& lobe : view->lobeLayers()) EXPECT_EQ(lobe->animation(View::driftKey)->beginTime, 1200);
}

TEST_F(TarnAtmosphericBackdropTests, MovingToAWindowSchedulesTwoFollowUps) {
  auto view = View::create({}, providers());
  view->setFrameSize({640, 400});
  EXPECT_FALSE(animated(*view));  // no window yet
  view->moveToWindow(kWindow);
  EXPECT_TRUE(animated(*view));
  // Moving to the window checks playback at once and twice more later. The advances below show one
  // check falling due by 0.05 and the other by 0.25.
  EXPECT_EQ(scheduler->pendingCount(), 2u);
  // The window was hidden without telling anyone; the follow-ups notice.
  occlusion->setVisible(kWindow, false);
  occlusion->setVisible(kWindow, true);
  lowPower->setLowPowerEnabled(false);
  scheduler->advance(0.05);
  EXPECT_EQ(scheduler->pendingCount(), 1u);
  scheduler->advance(0.2);
  EXPECT_EQ(scheduler->pendingCount(), 0u);
  EXPECT_TRUE(animated(*view));
  view->moveToWindow(std::nullopt);
  EXPECT_FALSE(animated(*view));  // leaving the window stops the motion
  // Follow-ups of a view that is gone do nothing.
  view->moveToWindow(kWindow);
  view.reset();
  scheduler->advance(1);
}

TEST_F(TarnAtmosphericBackdropTests, DestroyingTheViewUnregistersEveryObserver) {
  auto view = shown();
  // The total of five fits one registration on each of the five watched providers. The scheduler
  // is not among them, as it only runs delayed work.
  EXPECT_EQ(view->observerCount(), 5u);
  EXPECT_EQ(application->observerCount(), 1u);
  EXPECT_EQ(screens->observerCount(), 1u);
  std::weak_ptr<View> weak = view;
  view.reset();
  // An observer callback that owned the view would form a cycle through the provider and keep this
  // pointer from expiring.
  EXPECT_TRUE(weak.expired());  // nothing the view registered keeps it alive
  EXPECT_EQ(application->observerCount(), 0u);
  EXPECT_EQ(lowPower->observerCount(), 0u);
  EXPECT_EQ(screens->observerCount(), 0u);
  EXPECT_EQ(occlusion->observerCount(), 0u);
  EXPECT_EQ(miniaturized->observerCount(), 0u);
  // Events sent after the view has gone must find no callback that still refers to it.
  application->setHidden(true);
  screens->sleep();
  // Without providers the view watches nothing and never stops on their account.
  const auto bare = View::create({}, {});
  bare->setFrameSize({100, 100});
  bare->moveToWindow(kWindow);
  EXPECT_TRUE(animated(*bare));
}

TEST_F(TarnAtmosphericBackdropTests, AChangeOfThePowerProfileStopsAndRestartsTheDrift) {
  strevio::test::TemporaryDirectory folder;
  const std::string profile = folder.write("platform_profile", "balanced\n");
  View::Providers watched = providers();
  // Here the low power state comes from a profile file, with an interval of 5 on the manual
  // scheduler. Each later advance of 5 gives the provider time to read the file again and notify
  // the view.
  watched.lowPower = std::make_shared<platform::ui::PlatformProfileLowPowerProvider>(profile, scheduler, 5);
  const auto view = View::create({}, watched);
  view->setFrameSize({800, 500});
  view->moveToWindow(kWindow);
  // Draining the follow-ups first means that the stop and restart below come from the provider's
  // report and not from a delayed check.
  scheduler->advance(1);  // the follow-ups of moving to the window
  EXPECT_TRUE(animated(*view));
  folder.write("platform_profile", "low-power\n");
  scheduler->advance(5);
  EXPECT_FALSE(animated(*view));
  folder.write("platform_profile", "balanced\n");
  scheduler->advance(5);
  EXPECT_TRUE(animated(*view));
}

TEST_F(TarnAtmosphericBackdropTests, TheSystemProvidersReportPowerAndScheduleOnTheMainQueue) {
  const View::Providers system = View::systemProviders("com.veyra.demo");
  EXPECT_NE(system.lowPower, nullptr);
  EXPECT_NE(system.scheduler, nullptr);
  // A provider may be left null: the view then has nothing to watch for that input and does not
  // pause because of it, as the view without providers shows above.
  EXPECT_EQ(system.application, nullptr);
  EXPECT_EQ(system.bundleIdentifier, "com.veyra.demo");
}

}  // namespace
}  // namespace tarn
