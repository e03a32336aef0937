/*
 * Checks that the ground background keeps its settings, limits its intensity and passes everything
 * on to a hosted backdrop view. Values go from the constructor into a configuration, which body()
 * applies to the view together with the environment's reduce-motion setting. The context holds
 * that view between evaluations, so the first body() creates it and later ones update it. The last
 * test depends on this order and reuses one context throughout.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Platform/UI/FakeApplicationHiddenProvider.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/TarnGroundBackground.h"

namespace tarn {
namespace {

using platform::ui::LayoutNode;
using platform::ui::ViewEnvironment;
using platform::ui::ViewLayout;

// Intensity is held between 0 and 1.35, both ends included: 2 becomes 1.35 and -1 becomes 0. NaN
// needs its own case because its comparisons are false, so a plain clamp could let it through;
// here it has to end as 0.
TEST(TarnGroundBackgroundTests, IntensityIsKeptWithinItsRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double given, stored;
  } cases[] = {{-1, 0},     {0, 0},       {0.5, 0.5},
               {1, 1},      {1.35, 1.35}, {2, 1.35},
               {inf, 1.35}, {-inf, 0},    {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TarnGroundBackground(TarnProductPalette::deepViolet, TarnBackgroundAtmosphere::automatic,
                                   TarnBackgroundMotion::oceanDrift, c.given)
                  .intensity(),
              c.stored)
        << c.given;
}

TEST(TarnGroundBackgroundTests, StoresItsValuesAndHandsThemOnWithTheReduceMotionSetting) {
  const TarnGroundBackground ground(TarnProductPalette::deepCoral, TarnBackgroundAtmosphere::horizonDrift,
                                    TarnBackgroundMotion::still, 0.8, true, {0.1, -0.05});
  EXPECT_EQ(ground.palette(), TarnProductPalette::deepCoral);
  EXPECT_EQ(ground.atmosphere(), TarnBackgroundAtmosphere::horizonDrift);
  EXPECT_EQ(ground.motion(), TarnBackgroundMotion::still);
  EXPECT_TRUE(ground.showGrain());
  EXPECT_EQ(ground.focalShift(), (platform::Size{0.1, -0.05}));
  // The final true is reduce motion. It is not stored in the background but given to
  // configuration() on each call, so the same background can serve either setting.
  const TarnAtmosphericBackdropNSView::Configuration expected{TarnProductPalette::deepCoral,
                                                              TarnBackgroundAtmosphere::horizonDrift,
                                                              TarnBackgroundMotion::still,
                                                              0.8,
                                                              true,
                                                              {0.1, -0.05},
                                                              true};
  EXPECT_EQ(ground.configuration(true), expected);

  // The kit's own users: automatic, drifting, full intensity, no grain, no shift.
  const TarnGroundBackground kit(TarnProductPalette::deepViolet);
  EXPECT_EQ(kit.atmosphere(), TarnBackgroundAtmosphere::automatic);
  EXPECT_EQ(kit.motion(), TarnBackgroundMotion::oceanDrift);
  EXPECT_EQ(kit.intensity(), 1);
  EXPECT_FALSE(kit.showGrain());
  EXPECT_EQ(kit.focalShift(), (platform::Size{0, 0}));
}

TEST(TarnGroundBackgroundTests, TheBodyHostsOneBackdropThatItUpdatesAndThatTakesNoClick) {
  // One context is used for both evaluations below. A fresh one would have no view to update, and
  // the identity check at the end would mean nothing.
  TarnAtmosphericBackdropRepresentable::Context context;
  auto application = std::make_shared<platform::ui::FakeApplicationHiddenProvider>();
  context.providers.application = application;
  ViewEnvironment environment;
  platform::ui::FixedTextMeasurer measurer;

  bool tapped = false;
  // A filled rectangle under the background that records taps. A tap reaches it only if the
  // backdrop above lets it pass.
  const auto behind = platform::ui::Shape({platform::ui::ShapeKind::rectangle, 0, true,
                                           platform::GraphicsColor::rgb(1, 1, 1), std::nullopt, 1})
                          .onTap([&] { tapped = true; });
  const TarnGroundBackground ground(TarnProductPalette::deepEmerald);
  const LayoutNode root =
      ViewLayout(measurer).layout(platform::ui::ZStack({behind, ground.body(environment, context)}), {300, 200});
  ASSERT_NE(context.view, nullptr);
  EXPECT_EQ(context.view->frameSize(), (platform::Size{300, 200}));  // the space it is offered
  EXPECT_EQ(context.view->config(), ground.configuration(false));
  // One observer means that the view has registered once for the application's hidden state. The
  // same count is checked after the update, where a second view or a repeated registration would
  // make it 2.
  EXPECT_EQ(application->observerCount(), 1u);
  const std::string dump = platform::ui::ViewQuery::dump(root);
  EXPECT_NE(dump.find("noHitTesting"), std::string::npos);
  EXPECT_NE(dump.find("hostedLayer"), std::string::npos);
  // (150, 100) is the middle of the 300 by 200 area, where both layers lie, so the backdrop would
  // take the tap if it took part in hit testing.
  EXPECT_TRUE(platform::ui::ViewInteraction(root).tap({150, 100}));
  EXPECT_TRUE(tapped);

  // The next evaluation updates the same view, with reduce motion from the environment.
  const auto first = context.view;
  environment.reduceMotion = true;
  // The returned view is not needed: evaluating the body is enough to update the view held in the
  // context.
  ground.body(environment, context);
  EXPECT_EQ(context.view, first);
  EXPECT_TRUE(context.view->config().reduceMotion);
  EXPECT_EQ(application->observerCount(), 1u);
}

}  // namespace
}  // namespace tarn
