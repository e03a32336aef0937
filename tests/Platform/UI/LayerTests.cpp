/*
 * Checks the layer model without drawing: geometry, the sublayer tree, implicit and keyed
 * animations, and nested transactions. A property setter stores its value at once and may also add
 * an animation under the property's key, so the tests look up that key to see whether it did.
 * Where a begin time matters, the layer clock is replaced for the length of the test. The
 * transaction setting is reached through static calls rather than through a layer, so each begin
 * needs its commit, or later changes would see the wrong setting.
 */
#include <gtest/gtest.h>

#include "Platform/UI/GradientLayer.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/LayerClock.h"
#include "Platform/UI/LayerTransaction.h"

namespace platform::ui {
namespace {

TEST(LayerTests, FrameIsBoundsPlacedAroundTheAnchorAtThePosition) {
  auto layer = std::make_shared<Layer>();
  withActionsDisabled([&] {
    layer->setBounds(Rect(0, 0, 40, 20));
    layer->setPosition({100, 50});
  });
  // The default anchor is the middle of the bounds: 100 - 40 / 2 = 80 and 50 - 20 / 2 = 40.
  EXPECT_EQ(layer->frame(), Rect(80, 40, 40, 20));
  withActionsDisabled([&] {
    layer->setAnchorPoint({0, 0});
    // A frame is resolved through the current anchor, so the anchor must be set first. In the
    // corner it makes the position the frame's origin, (5, 6); in the middle it would be (10, 12).
    layer->setFrame(Rect(5, 6, 10, 12));
  });
  EXPECT_EQ(layer->position(), (Point{5, 6}));
  EXPECT_EQ(layer->bounds(), Rect(0, 0, 10, 12));
}

TEST(LayerTests, SublayersStackBottomToTopAndMoveBetweenSuperlayers) {
  auto a = std::make_shared<Layer>(), b = std::make_shared<Layer>();
  auto x = std::make_shared<Layer>(), y = std::make_shared<Layer>();
  a->addSublayer(x);
  a->addSublayer(y);
  ASSERT_EQ(a->sublayers().size(), 2u);
  EXPECT_EQ(a->sublayers()[0], x);
  EXPECT_EQ(y->superlayer(), a.get());
  // Adding a layer elsewhere takes it out of its former superlayer, so it is never listed in two
  // places.
  b->addSublayer(x);
  EXPECT_EQ(a->sublayers().size(), 1u);
  EXPECT_EQ(x->superlayer(), b.get());
  x->removeFromSuperlayer();
  EXPECT_TRUE(b->sublayers().empty());
  EXPECT_EQ(x->superlayer(), nullptr);
  a->addSublayer(a);  // a layer is never its own sublayer
  // Only y is left: x moved to b before, and the attempt to add a to itself is ignored.
  EXPECT_EQ(a->sublayers().size(), 1u);
}

TEST(LayerTests, ChangesAnimateImplicitlyUnlessTheTableOrTheTransactionSaysNo) {
  // A fixed clock makes the begin time of the implicit animation exact.
  const LayerClock::Override clock([] { return 100.0; });
  auto layer = std::make_shared<Layer>();
  layer->setOpacity(0.5);
  const KeyframeAnimation* implicit = layer->animation("opacity");
  ASSERT_NE(implicit, nullptr);
  // The animation runs from the old value, the default 1.0, to the new one.
  EXPECT_EQ(implicit->values, (std::vector<LayerValue>{1.0, 0.5}));
  EXPECT_EQ(implicit->duration, 0.25);
  EXPECT_EQ(implicit->beginTime, 100);

  layer->removeAllAnimations();
  // An entry holding no value turns the implicit animation off for that key alone.
  layer->setActions({{"opacity", std::nullopt}});
  layer->setOpacity(0.2);
  EXPECT_EQ(layer->animation("opacity"), nullptr);
  layer->setPosition({3, 4});  // not in the table: animates
  EXPECT_NE(layer->animation("position"), nullptr);

  layer->removeAllAnimations();
  withActionsDisabled([&] {
    layer->setPosition({9, 9});
    layer->setBounds(Rect(0, 0, 5, 5));
  });
  // The transaction setting silences every key, but the values themselves still change.
  EXPECT_TRUE(layer->animationKeys().empty());
  EXPECT_EQ(layer->position(), (Point{9, 9}));
}

TEST(LayerTests, GradientColoursAnimateUnderTheirOwnKey) {
  auto layer = std::make_shared<GradientLayer>();
  layer->setActions({{"colors", std::nullopt}});
  layer->setColors({GraphicsColor::rgb(1, 0, 0)});
  EXPECT_EQ(layer->animation("colors"), nullptr);
  // Setting the table replaces it as a whole, so an empty one brings the default animation back.
  layer->setActions({});
  layer->setColors({GraphicsColor::rgb(0, 0, 1)});
  EXPECT_NE(layer->animation("colors"), nullptr);
}

TEST(LayerTests, TransactionsNestAndRestoreTheOuterSetting) {
  EXPECT_FALSE(LayerTransaction::disableActions());
  LayerTransaction::begin();
  LayerTransaction::setDisableActions(true);
  LayerTransaction::begin();
  EXPECT_TRUE(LayerTransaction::disableActions());  // inherited
  LayerTransaction::setDisableActions(false);
  EXPECT_FALSE(LayerTransaction::disableActions());
  // Ending the inner transaction drops its own setting, and the outer one applies again.
  LayerTransaction::commit();
  EXPECT_TRUE(LayerTransaction::disableActions());
  LayerTransaction::commit();
  EXPECT_FALSE(LayerTransaction::disableActions());
  LayerTransaction::commit();  // nothing to end
  EXPECT_EQ(LayerTransaction::depth(), 0);
  // The guard must end its transaction when the work throws too; otherwise the depth would stay at
  // 1 and animations would stay disabled.
  EXPECT_THROW(withActionsDisabled([] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(LayerTransaction::depth(), 0);
}

TEST(LayerTests, AddingUnderAKeyReplacesTheAnimationOfThatKey) {
  const LayerClock::Override clock([] { return 7.0; });
  Layer layer;
  KeyframeAnimation a("opacity"), b("position");
  a.duration = 1;
  layer.addAnimation(a, "one");
  layer.addAnimation(b, "two");
  a.duration = 3;
  layer.addAnimation(a, "one");
  // Replacing an animation moves its key to the end: "one" was added first but now follows "two".
  EXPECT_EQ(layer.animationKeys(), (std::vector<std::string>{"two", "one"}));
  EXPECT_EQ(layer.animation("one")->duration, 3);
  KeyframeAnimation timed("opacity");
  timed.beginTime = 2;
  layer.addAnimation(timed, "three");
  EXPECT_EQ(layer.animation("three")->beginTime, 2);  // a begin time of its own is kept
  layer.removeAnimation("two");
  EXPECT_EQ(layer.animationKeys(), (std::vector<std::string>{"one", "three"}));
}

}  // namespace
}  // namespace platform::ui
