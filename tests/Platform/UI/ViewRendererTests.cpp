/*
 * Lays out small view trees with fixed text metrics and checks what comes out of drawing, dumping
 * or querying them. Each drawing check runs the view through the layout first and hands the
 * resulting tree to the renderer, whose output is read as recorded operation strings, as pixels of
 * a Cairo image or as a decoded PNG. The query tests stay on the laid-out tree: they find nodes,
 * call the closures stored on them and compare dump text. Separate tests cover the current
 * animation of a transaction and the scroll layout. Closures capture locals of the test by
 * reference, so those locals must outlive the tree.
 */
#include <algorithm>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/SymbolGlyphs.h"
#include "Platform/UI/Transaction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "Platform/UI/ViewRenderer.h"

namespace platform::ui {
namespace {

// The view is laid out in points, while the context is scale times as large: 10 by 10 at scale 2
// records into 20 by 20. Each call also checks that the renderer closed what it opened, so an
// unbalanced save or transparency layer fails any test that records through here.
std::vector<std::string> record(const View& view, Size size, double scale = 1) {
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(view, size);
  RecordingGraphicsContext context({size.width * scale, size.height * scale});
  ViewRenderer(scale).render(root, context);
  EXPECT_EQ(context.stateDepth(), 0u);
  EXPECT_EQ(context.layerDepth(), 0u);
  return context.operations();
}

// Compares whole operations, not prefixes, so a caller must spell the numbers exactly as the
// recording context prints them.
bool has(const std::vector<std::string>& ops, const std::string& line) {
  return std::find(ops.begin(), ops.end(), line) != ops.end();
}

TEST(ViewRendererTests, BordersAreStrokedInsideTheShape) {
  const auto ops = record(Shape({ShapeKind::rectangle, 0, true, std::nullopt, GraphicsColor::rgb(1, 1, 1, 0.14), 2})
                              .frame(40, 20),
                          {40, 20});
  const auto rect = std::find_if(ops.begin(), ops.end(), [](const std::string& s) { return s.starts_with("addRect"); });
  // A fatal check, because the iterator is dereferenced right below.
  ASSERT_NE(rect, ops.end());
  // A 2-point line centred 1 point inside the edge.
  EXPECT_NE(rect->find("1"), std::string::npos) << *rect;
  // The inset takes 1 point off both sides: 40 - 2 = 38 wide and 20 - 2 = 18 tall.
  EXPECT_NE(rect->find("38"), std::string::npos) << *rect;
  EXPECT_NE(rect->find("18"), std::string::npos) << *rect;
  EXPECT_TRUE(has(ops, "setLineWidth 2"));
  EXPECT_TRUE(has(ops, "strokePath"));
  // The shape has a border colour but no fill colour, so a fill here would mean the missing colour
  // was painted anyway.
  EXPECT_FALSE(has(ops, "fillPath"));
}

// A spinner is eight stroked spokes and no track; a bar is a filled track with its fill.
TEST(ViewRendererTests, ASpinnerStrokesSpokesWhereABarFillsATrack) {
  const auto spinner = record(Progress(std::nullopt).frame(16, 16), {16, 16});
  EXPECT_EQ(std::count(spinner.begin(), spinner.end(), std::string("strokePath")), 8);
  EXPECT_EQ(std::count(spinner.begin(), spinner.end(), std::string("fillPath")), 0);
  // The same indeterminate progress as above, told apart by its room alone: without the small
  // square frame it is laid out as a bar.
  const auto bar = record(Progress(std::nullopt), {120, 4});
  EXPECT_EQ(std::count(bar.begin(), bar.end(), std::string("strokePath")), 0);
  // One fill for the track and one for the part on top of it.
  EXPECT_EQ(std::count(bar.begin(), bar.end(), std::string("fillPath")), 2);
}

TEST(ViewRendererTests, ContinuousCornersEaseIntoTheEdges) {
  const auto ops = record(RoundedRectangle(10, GraphicsColor::rgb(1, 0, 0)).frame(100, 60), {100, 60});
  // Four corner curves and no circular rounded rectangle; the first edge starts 1.28 radii in.
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const std::string& s) { return s.starts_with("curveTo"); }), 4);
  EXPECT_FALSE(std::any_of(ops.begin(), ops.end(), [](const std::string& s) { return s.starts_with("addRoundedRect"); }));
  // With a radius of 10 the first edge starts at 1.28 * 10 = 12.8.
  EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [](const std::string& s) {
    return s.starts_with("moveTo") && s.find("12.8") != std::string::npos;
  }));
  // A capsule is fully round.
  const auto capsule = record(Capsule(GraphicsColor::rgb(1, 0, 0)).frame(60, 20), {60, 20});
  // The radius is the last number of the operation: half the shorter side, 20 / 2 = 10.
  EXPECT_TRUE(std::any_of(capsule.begin(), capsule.end(),
                          [](const std::string& s) { return s.starts_with("addRoundedRect") && s.ends_with(" 10"); }));
}

TEST(ViewRendererTests, ScaleFactorOpacityAndScaleEffect) {
  // Three effects meet in one drawing: the scale factor of the output, the view's own scale effect
  // and a group opacity. The two scales must stay separate operations, since a single combined
  // "scale 1 1" would match neither line below.
  const auto ops = record(Shape({ShapeKind::ellipse, 0, true, GraphicsColor::rgb(0, 1, 0), std::nullopt, 1})
                              .frame(10, 10)
                              .opacity(0.38)
                              .scaleEffect(0.5, {0, 0}),
                          {10, 10}, 2);
  ASSERT_FALSE(ops.empty());
  EXPECT_TRUE(has(ops, "scale 2 2"));
  EXPECT_TRUE(has(ops, "scale 0.5 0.5"));
  EXPECT_TRUE(has(ops, "setAlpha 0.38"));
  // The opacity goes through a layer, so the subtree is faded as a whole and overlapping parts do
  // not show through one another.
  EXPECT_TRUE(has(ops, "beginTransparencyLayer"));
}

TEST(ViewRendererTests, DisabledSubtreesAreDrawnDimmedOnceStylesIncluded) {
  // A styled button: its body is a filled plate, drawn at full strength while enabled.
  const ButtonStyle plate = [](const View& label, bool) {
    // The plate fills the whole 20 by 10 frame in opaque white and the label is empty, so the
    // sampled pixel shows nothing but the plate's alpha.
    return label.frame(20, 10).background(Shape({ShapeKind::rectangle, 0, true, GraphicsColor::rgb(1, 1, 1), {}, 1}));
  };
  const View button = Button(Text(""), [] {}, plate);
  const auto alphaOf = [](const View& view) {
    FixedTextMeasurer measurer;
    const LayoutNode root = ViewLayout(measurer).layout(view, {20, 10});
    CairoGraphicsContext context(20, 10);
    ViewRenderer(1).render(root, context);
    // Channel 3 is alpha, read at the centre of the image, away from the edges.
    return static_cast<int>(context.snapshot().pixel(10, 5)[3]);
  };
  EXPECT_EQ(alphaOf(button), 255);
  // The tolerance of 1 absorbs rounding to a byte.
  EXPECT_NEAR(alphaOf(button.disabled()), 255 * ViewRenderer::disabledOpacity, 1);
  // Disabling both the button and its container must give the same alpha as disabling one. If the
  // factor were applied at both levels, the result would be its square.
  EXPECT_NEAR(alphaOf(VStack({button.disabled()}).disabled()), 255 * ViewRenderer::disabledOpacity, 1);
}

TEST(ViewRendererTests, UnknownSymbolsDrawNothingButKeepTheirKey) {
  EXPECT_TRUE(SymbolGlyphs::isKnown("leaf.fill"));
  for (const char* name : {"sparkles", "flame.fill", "chevron.down", "chevron.right", "globe", "checkmark",
                           "checkmark.circle.fill", "exclamationmark.triangle.fill",
                           "bubble.left.and.exclamationmark.bubble.right"})
    EXPECT_TRUE(SymbolGlyphs::isKnown(name)) << name;
  const View view = Symbol("no.such.symbol", ViewFont::system(12));
  EXPECT_TRUE(record(view, {12, 12}).size() <= 3u);  // the scale, its save and restore
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(view, {12, 12});
  ASSERT_NE(ViewQuery::findSymbol(root, "no.such.symbol"), nullptr);
  // An unknown symbol still takes its 12 by 12 points, so its neighbours in a stack do not move.
  EXPECT_EQ(root.frame, Rect(0, 0, 12, 12));
}

TEST(ViewRendererTests, BackgroundLiesUnderTheContentAndShadowsAreBlurred) {
  FixedTextMeasurer measurer;
  // Two characters at 10 points measure 10 by 10; the padding makes the card 30 by 30. After the
  // translation below it covers 10 to 40 on both axes of the image.
  const View card = Text("Hi")
                        .font(ViewFont::system(10))
                        .padding(10)
                        .background(RoundedRectangle(8, GraphicsColor::rgb(1, 1, 1)))
                        .shadow({GraphicsColor::rgb(0, 0, 0, 1), 4, 0, 3});
  const LayoutNode root = ViewLayout(measurer).layout(card, {60, 60});
  CairoGraphicsContext context(80, 80);
  context.translate(10, 10);
  ViewRenderer(1).render(root, context);
  const GraphicsImage image = context.snapshot();
  // Inside the card: white; just below it: a soft shadow, neither clear nor solid.
  EXPECT_EQ(image.pixel(20, 20)[0], 255);
  // Row 43 is 3 pixels under the card's lower edge at 40, where the shadow alone can leave colour.
  const uint8_t below = image.pixel(30, 10 + 30 + 3)[3];
  EXPECT_GT(below, 10);
  EXPECT_LT(below, 250);
  // The far corner is beyond the reach of the blur and stays clear.
  EXPECT_EQ(image.pixel(79, 0)[3], 0);
}

TEST(ViewQueryTests, FindsTextButtonsAndDumps) {
  int taps = 0;
  const View tree = VStack({Text("Title").identifier("title"),
                            Button(HStack({Symbol("sparkles"), Text("Pro")}), [&] { ++taps; }).help("Switch"),
                            Text("secret").disabled()},
                           4);
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(tree, {100, 100});
  // A button is found by text inside its label, even when that text sits in a stack beside a
  // symbol.
  const LayoutNode* button = ViewQuery::findButton(root, "Pro");
  ASSERT_NE(button, nullptr);
  button->node->action();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(ViewQuery::findButton(root, "Easy"), nullptr);
  // Texts come in tree order, and the disabled one is listed too.
  EXPECT_EQ(ViewQuery::texts(root), (std::vector<std::string>{"Title", "Pro", "secret"}));
  EXPECT_NE(ViewQuery::findIdentifier(root, "title"), nullptr);
  const std::string dump = ViewQuery::dump(root);
  EXPECT_NE(dump.find("Button"), std::string::npos);
  EXPECT_NE(dump.find("help=\"Switch\""), std::string::npos);
  // The two leading spaces are one level of nesting. Five characters at 6.5 points are 32.5 wide,
  // and centring them in the 40.5 points of the widest child, the button, gives x = 4.
  EXPECT_NE(dump.find("  Text (4,0 32.5x13) \"Title\" id=title"), std::string::npos) << dump;
  EXPECT_NE(dump.find("disabled"), std::string::npos);
}

TEST(ViewRendererTests, RendersAPNGWithPangoText) {
  const auto png = ViewRenderer(2).renderPNG(
      HStack({Symbol("leaf.fill", ViewFont::system(10, 600)), Text("Kolay").font(ViewFont::system(11.5, 700))}, 5)
          .padding(6),
      {120, 40}, GraphicsColor::rgb(0.1, 0.05, 0.2));
  const auto decoded = PNGCodec::decode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  ASSERT_TRUE(decoded);
  // Pixels are points times the scale of 2: 120 by 40 becomes 240 by 80. The drawn glyphs are not
  // compared.
  EXPECT_EQ(decoded->width, 240u);
  EXPECT_EQ(decoded->height, 80u);
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

TEST(TransactionTests, WithAnimationSetsTheCurrentAnimationForItsBody) {
  EXPECT_FALSE(Transaction::currentAnimation());
  std::optional<Animation> seen, inner;
  withAnimation(Animation::easeInOut(0.18), [&] {
    seen = Transaction::currentAnimation();
    withAnimation(Animation::linear(1), [&] { inner = Transaction::currentAnimation(); });
    // The inner call must put back the outer animation when it returns, not clear it.
    EXPECT_EQ(Transaction::currentAnimation(), Animation::easeInOut(0.18));
  });
  EXPECT_EQ(seen, Animation::easeInOut(0.18));
  EXPECT_EQ(inner, Animation::linear(1));
  EXPECT_FALSE(Transaction::currentAnimation());
  // A body that throws must restore the previous state as well, or the animation would leak into
  // later, unrelated changes.
  EXPECT_THROW(withAnimation(Animation::easeInOut(0.16), [] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_FALSE(Transaction::currentAnimation());
}

TEST(ViewQueryTests, SecureFieldsRenderBulletsAndNeverReachADump) {
  std::string password = "hunter2";
  std::string name = "Ada";
  const View form = VStack({TextField("Name", {[&] { return name; }, [&](const std::string& v) { name = v; }}),
                            SecureField("Password", {[&] { return password; }, [&](const std::string& v) { password = v; }}),
                            Progress(0.5), Progress(std::nullopt)},
                           4);
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(form, {200, 200});
  const std::string dump = ViewQuery::dump(root);
  EXPECT_EQ(dump.find("hunter2"), std::string::npos) << dump;
  EXPECT_NE(dump.find("SecureField"), std::string::npos);
  EXPECT_NE(dump.find("value=\"Ada\""), std::string::npos);
  EXPECT_NE(dump.find("Progress (0,"), std::string::npos);
  EXPECT_NE(dump.find("indeterminate"), std::string::npos);
  RecordingGraphicsContext context({200, 200});
  ViewRenderer(1).render(root, context);
  for (const std::string& op : context.operations()) EXPECT_EQ(op.find("hunter2"), std::string::npos) << op;
  // Seven bullets (three UTF-8 bytes each) for seven characters. The closing quote is part of the
  // prefix, so a longer or shorter run does not match.
  EXPECT_TRUE(std::any_of(context.operations().begin(), context.operations().end(), [](const std::string& op) {
    return op.starts_with("drawText \"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\"");
  }));
  // The field's setter is reachable through the tree.
  const LayoutNode* field = ViewQuery::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::textField && !n.node->secure; });
  ASSERT_NE(field, nullptr);
  field->node->binding.set("Grace");
  EXPECT_EQ(name, "Grace");
}

TEST(ViewQueryTests, PickersCheckTheSelectionAndReportChoices) {
  // Starts outside the valid indices 0 to 2, so a callback that never ran cannot pass for a
  // choice.
  std::size_t chosen = 99;
  const View picker = Picker(Text("English"), {"English", "Türkçe", "العربية"}, 1, [&](std::size_t i) { chosen = i; });
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(picker, {200, 40});
  ASSERT_EQ(root.node->menuItems.size(), 3u);
  EXPECT_FALSE(root.node->menuItems[0].checked);
  EXPECT_TRUE(root.node->menuItems[1].checked);
  root.node->menuItems[2].action();
  EXPECT_EQ(chosen, 2u);
  EXPECT_NE(ViewQuery::dump(root).find("item \"Türkçe\" checked"), std::string::npos) << ViewQuery::dump(root);
  EXPECT_EQ(root.frame.size, root.children[0].frame.size);  // a menu is as large as its label
}

TEST(ViewQueryTests, AttributeModifiersKeepTheirValuesAndDump) {
  int taps = 0, appeared = 0;
  const View view = Text("Close")
                        .accessibility("button", "Close panel", [&] { ++taps; })
                        .onTap([&] { ++taps; })
                        .onAppear([&] { ++appeared; })
                        .keyboardShortcut("escape")
                        .focusable()
                        .allowsHitTesting(false);
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(view, {100, 20});
  root.node->accessibilityAction();
  root.node->onTap();
  root.node->onAppear();
  // The accessibility action and the tap handler are separate closures that add to the same
  // counter, so 2 means both ran.
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(appeared, 1);
  EXPECT_EQ(root.node->text, "Close");  // attribute modifiers keep the node itself
  // The whole dump is compared, so the order of attributes is part of the format: onTap is set
  // early but printed last, and onAppear does not appear.
  EXPECT_EQ(ViewQuery::dump(root),
            "Text (0,0 32.5x13) \"Close\" label=\"Close panel\" role=button shortcut=escape focusable noHitTesting onTap\n");
}

TEST(ViewQueryTests, ButtonStylesBuildTheBodyFromLabelAndPressedState) {
  const ButtonStyle glass = [](const View& label, bool pressed) {
    return label.padding(6).opacity(pressed ? 0.6 : 1);
  };
  int fired = 0;
  const View button = Button(Text("Send").font(ViewFont::system(10)), [&] { ++fired; }, glass);
  FixedTextMeasurer measurer;
  const LayoutNode root = ViewLayout(measurer).layout(button, {100, 40});
  // The style's padding counts towards the button: the label is 4 * 5 = 20 by 10, and 6 on each
  // side makes 32 by 22.
  EXPECT_EQ(root.frame, Rect(0, 0, 32, 22));
  // The style applies opacity last, so that node is the outermost of the body.
  EXPECT_EQ(root.children[0].node->kind, ViewKind::opacity);
  EXPECT_EQ(root.children[0].node->opacity, 1);
  // Layout used the released body with opacity 1; this builds the pressed one from the same node.
  EXPECT_EQ(pressedBody(*root.node)->opacity, 0.6);
  ASSERT_NE(ViewQuery::findButton(root, "Send"), nullptr);
  root.node->action();
  EXPECT_EQ(fired, 1);
}

TEST(ViewLayoutScrollTests, ScrollOffersUnboundedLengthAndTakesTheViewport) {
  FixedTextMeasurer measurer;
  const View list = Scroll(VStack({Shape({}).frame(50, 300), Text("end").font(ViewFont::system(10))}, 0));
  const LayoutNode root = ViewLayout(measurer).layout(list, {80, 100});
  EXPECT_EQ(root.frame, Rect(0, 0, 80, 100));
  // The height is 300 + 10 = 310, well past the viewport's 100. The content starts at the left
  // edge instead of being centred in the 80 points.
  EXPECT_EQ(root.children[0].frame, Rect(0, 0, 50, 310));  // the content keeps its own size
}

}  // namespace
}  // namespace platform::ui
