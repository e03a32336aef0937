/*
 * Checks the feedback button in its two styles, an icon-only chip and a labelled pill, and the
 * opener that passes the page address on. The fixture's make gives its buttons one shared
 * recording opener, so taps and accessibility actions end up as OpenCall entries instead of
 * opening a browser. Tests lay out the button's body, drive it through ViewInteraction and then
 * compare the recorded calls with the button's own fields. The last test uses the service-backed
 * opener directly, with a lambda in the browser's place.
 */
#include "TarnKit/Design/TarnFeedbackButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Cloud/TarnFeedbackService.h"
#include "TarnKit/Design/TarnFeedbackServicePageOpener.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "tests/Support/LocalizedTextTest.h"

namespace tarn {
namespace {

using namespace platform::ui;
using platform::Size;

// Holds its own copies of the arguments. The app name arrives as a string_view, whose characters
// need not live longer than the call, so it has to be stored as a string.
struct OpenCall {
  std::string appName;
  TarnAppVersion version;
  TarnFeedbackKind kind;
  TarnLanguage language;
  std::optional<std::string> baseURL;
};

class RecordingPageOpener final : public TarnFeedbackPageOpening {
 public:
  void openFeedbackPage(std::string_view appName, const TarnAppVersion& version, TarnFeedbackKind kind,
                        TarnLanguage language, const std::optional<std::string>& baseURL) override {
    calls.push_back({std::string(appName), version, kind, language, baseURL});
  }
  std::vector<OpenCall> calls;
};

// Also the expected text for languages other than Turkish; the chip test checks it with Japanese.
const std::string kEnglishHelp = "Listening to you — Report a bug or share an idea";
const std::string kTurkishHelp = "Sizi dinliyoruz — Hata bildir veya fikir paylaş";

class TarnFeedbackButtonTests : public strevio::test::LocalizedTextTest {
 protected:
  // Passes the fixture's opener as a shared pointer, so the test can read the calls while a
  // button, or a tree made from it, still uses the same object.
  TarnFeedbackButton make(TarnFeedbackButtonStyle style, TarnLanguage language = TarnLanguage::en,
                          std::optional<std::string> baseURL = std::nullopt,
                          TarnFeedbackKind kind = TarnFeedbackKind::bug) {
    return TarnFeedbackButton("Strevio Studio", {"2.4.1", "241"}, kind, language, style, std::move(baseURL), opener_);
  }
  LayoutNode lay(const TarnFeedbackButton& button, Size size = {300, 100}) {
    return ViewLayout(measurer_).layout(button.body(), size);
  }
  // Compares with the button's accessors, so a test can vary any field without repeating the
  // expected values here.
  void expectCall(const OpenCall& call, const TarnFeedbackButton& button) {
    EXPECT_EQ(call.appName, button.appName());
    EXPECT_EQ(call.version, button.version());
    EXPECT_EQ(call.kind.value(), button.kind().value());
    EXPECT_EQ(call.language, button.language());
    EXPECT_EQ(call.baseURL, button.baseURL());
  }

  FixedTextMeasurer measurer_;
  std::shared_ptr<RecordingPageOpener> opener_ = std::make_shared<RecordingPageOpener>();
};

TEST_F(TarnFeedbackButtonTests, TheChipShowsOnlyTheSymbolWithItsHelpAndAccessibility) {
  for (const auto& [language, help] : {std::pair{TarnLanguage::en, kEnglishHelp},
                                       {TarnLanguage::tr, kTurkishHelp},
                                       {TarnLanguage::ja, kEnglishHelp}}) {
    const TarnFeedbackButton button = make(TarnFeedbackButtonStyle::compactIcon, language);
    const LayoutNode laid = lay(button);
    // The chip shows no text at all; its meaning is carried only by the tooltip and the
    // accessibility label, which must both be the help text.
    EXPECT_TRUE(ViewQuery::texts(laid).empty());
    const LayoutNode* symbol = ViewQuery::findSymbol(laid, TarnFeedbackButton::symbolName);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->font, ViewFont::system(10, 600));
    EXPECT_EQ(symbol->foreground, TarnGlassTokens::textSecondary);
    EXPECT_EQ(symbol->node->colorToken, "textSecondary");
    ViewInteraction interaction(laid);
    EXPECT_EQ(interaction.tooltipAt({laid.frame.midX(), laid.frame.midY()}), help);
    const auto elements = interaction.accessibilityTree();
    // One element only: the symbol and the two capsules must not be announced apart from the
    // button.
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].role, "button");
    EXPECT_EQ(elements[0].label, help);
    // The action is a callable that may be empty, and invoking an empty one would fail, so its
    // presence is checked as well.
    ASSERT_TRUE(elements[0].defaultAction);
  }
}

TEST_F(TarnFeedbackButtonTests, TheChipIsACapsuleHeldAtItsIdealSize) {
  // The chip comes to 23 by 16. The second offer, 8 by 4, is smaller both ways and shows that the
  // chip overflows the offer instead of shrinking.
  for (Size offer : {Size{300, 100}, Size{8, 4}}) {
    const LayoutNode laid = lay(make(TarnFeedbackButtonStyle::compactIcon), offer);
    // A 10-point symbol padded 6.5 across and 3 down, in a narrow offer too.
    EXPECT_EQ(laid.frame.size, (Size{10 + 13, 10 + 6})) << offer.width;
    // The fill and the border are two separate capsules, with the fill first; in the pill a single
    // shape carries both.
    const auto shapes = ViewQuery::findAll(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; });
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->node->shape.kind, ShapeKind::capsule);
    EXPECT_EQ(shapes[0]->node->shape.fill, TarnGlassTokens::surface2);
    EXPECT_EQ(shapes[1]->node->shape.kind, ShapeKind::capsule);
    EXPECT_EQ(shapes[1]->node->shape.stroke, TarnGlassTokens::borderSubtle);
    EXPECT_EQ(shapes[1]->node->shape.lineWidth, 1);
    EXPECT_FALSE(shapes[1]->node->shape.fill.has_value());
    EXPECT_EQ(shapes[0]->frame, laid.frame);
  }
}

TEST_F(TarnFeedbackButtonTests, TheChipOpensByTapAndByTheAccessibilityActionButNotByTab) {
  const TarnFeedbackButton button = make(TarnFeedbackButtonStyle::compactIcon, TarnLanguage::tr, "https://fb.test/");
  const LayoutNode laid = lay(button);
  ViewInteraction interaction(laid);
  // The chip takes no part in keyboard focus, so the order is empty and asking for the first stop
  // gives null.
  EXPECT_TRUE(interaction.focusOrder().empty());
  EXPECT_EQ(interaction.nextFocus(nullptr), nullptr);
  // Building and laying out the button must not open anything; only an activation does.
  EXPECT_TRUE(opener_->calls.empty());
  EXPECT_TRUE(interaction.tap({laid.frame.midX(), laid.frame.midY()}));
  ASSERT_EQ(opener_->calls.size(), 1u);
  // The tree is a temporary here, but it lives until the end of this statement, long enough for
  // the action to run.
  interaction.accessibilityTree()[0].defaultAction();
  ASSERT_EQ(opener_->calls.size(), 2u);
  for (const OpenCall& call : opener_->calls) expectCall(call, button);
  EXPECT_EQ(opener_->calls[0].baseURL, "https://fb.test/");
  // Outside the capsule's rounded end nothing opens.
  EXPECT_FALSE(interaction.tap({0.2, 0.2}));
  // The frame is 23 by 16, so its left end is a half circle of radius 8 around (8, 8). The point
  // (0.2, 0.2) lies about 11 from that centre, inside the frame yet outside the capsule, and the
  // count stays at 2.
  EXPECT_EQ(opener_->calls.size(), 2u);
}

TEST_F(TarnFeedbackButtonTests, ThePillReadsItsTitleInTheGlassStyle) {
  struct Case {
    TarnLanguage language;
    std::string title, help;
  };
  for (const Case& c : {Case{TarnLanguage::en, "Send Feedback & Ideas", kEnglishHelp},
                        Case{TarnLanguage::tr, "Geri Bildirim & Fikir Gönder", kTurkishHelp}}) {
    const LayoutNode laid = lay(make(TarnFeedbackButtonStyle::labeledPill, c.language));
    EXPECT_EQ(ViewQuery::texts(laid), (std::vector<std::string>{c.title}));
    const LayoutNode* button = ViewQuery::findButton(laid, c.title);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->node->help, c.help);
    EXPECT_EQ(ViewInteraction(laid).tooltipAt({laid.frame.midX(), laid.frame.midY()}), c.help);
    // The icon before the title, both in the medium caption font.
    const LayoutNode* symbol = ViewQuery::findSymbol(laid, TarnFeedbackButton::symbolName);
    const LayoutNode* title = ViewQuery::findText(laid, c.title);
    ASSERT_NE(symbol, nullptr);
    ASSERT_NE(title, nullptr);
    // The whole symbol must end before the title starts, so this checks for a gap as well as for
    // the order.
    EXPECT_LT(symbol->frame.maxX(), title->frame.minX());
    EXPECT_EQ(title->font, ViewFont::system(10, 500));
    EXPECT_EQ(symbol->font, ViewFont::system(10, 500));
    EXPECT_EQ(title->foreground, TarnGlassTokens::textPrimary);
    // The inactive glass style: surface2 under a subtle border, radius 8.
    const LayoutNode* shape =
        ViewQuery::find(laid, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; });
    // The first shape found is the pill's background; fill, border and radius are all read from
    // this one node.
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->node->shape.cornerRadius, 8);
    EXPECT_EQ(shape->node->shape.fill, TarnGlassTokens::surface2);
    EXPECT_EQ(shape->node->shape.stroke, TarnGlassTokens::borderSubtle);
  }
}

TEST_F(TarnFeedbackButtonTests, EachActivationOpensThePageOnceWithTheFieldsUnchanged) {
  struct Case {
    TarnFeedbackButtonStyle style;
    std::optional<std::string> baseURL;
    TarnFeedbackKind kind;
  };
  for (const Case& c : {Case{TarnFeedbackButtonStyle::labeledPill, std::nullopt, TarnFeedbackKind::feature},
                        Case{TarnFeedbackButtonStyle::labeledPill, " https://x.test// ", TarnFeedbackKind::newApp},
                        Case{TarnFeedbackButtonStyle::compactIcon, std::nullopt, TarnFeedbackKind::general}}) {
    // The opener is shared by all cases, so the calls of the previous one have to be dropped
    // before counting.
    opener_->calls.clear();
    const TarnFeedbackButton button = make(c.style, TarnLanguage::de, c.baseURL, c.kind);
    const LayoutNode laid = lay(button);
    ViewInteraction interaction(laid);
    EXPECT_TRUE(interaction.tap({laid.frame.midX(), laid.frame.midY()}));
    // A second tap opens the page again: activations are neither merged nor blocked, and two taps
    // give two calls.
    EXPECT_TRUE(interaction.tap({laid.frame.midX(), laid.frame.midY()}));
    ASSERT_EQ(opener_->calls.size(), 2u);
    for (const OpenCall& call : opener_->calls) expectCall(call, button);
    // An absent address stays absent, and the one with outer spaces and a double slash arrives
    // exactly so; the button does no tidying.
    EXPECT_EQ(opener_->calls[0].baseURL, c.baseURL);  // passed on as given, untrimmed
  }
}

TEST_F(TarnFeedbackButtonTests, TheTreeKeepsWorkingAfterTheButtonValueIsGone) {
  // Declared outside the inner block so that the tree outlives the button that produced it.
  std::optional<LayoutNode> laid;
  {
    const TarnFeedbackButton button = make(TarnFeedbackButtonStyle::labeledPill);
    laid = lay(button);
  }
  // The tap action must own what it needs, the app name and the opener among it. Had it kept a
  // reference to the button, this would read a destroyed object.
  EXPECT_TRUE(ViewInteraction(*laid).tap({laid->frame.midX(), laid->frame.midY()}));
  ASSERT_EQ(opener_->calls.size(), 1u);
  EXPECT_EQ(opener_->calls[0].appName, "Strevio Studio");
}

TEST_F(TarnFeedbackButtonTests, TheServiceOpenerHandsTheServicesAddressToTheBrowser) {
  std::vector<std::string> opened;
  // The opener gets the function that shows an address as a parameter, so the test can record the
  // address and no browser starts.
  TarnFeedbackServicePageOpener opener([&](const platform::Url& url) { opened.push_back(url.absoluteString()); });
  const TarnAppVersion version{"2.4.1", "241"};
  opener.openFeedbackPage("Strevio Studio", version, TarnFeedbackKind::bug, TarnLanguage::tr, "https://fb.test");
  // The expected address comes from the service itself, which ties the opener to the service's
  // result; the literal prefix checked further down pins the Turkish path and the first query
  // fields independently.
  const auto expected = TarnFeedbackService::webFeedbackURL("Strevio Studio", version, TarnFeedbackKind::bug,
                                                            TarnLanguage::tr, std::string("https://fb.test"));
  // Needed before the dereference below, since the service returns an optional address.
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(opened, (std::vector<std::string>{expected->absoluteString()}));
  EXPECT_EQ(opened[0].rfind("https://fb.test/tr/geri-bildirim?type=bug&source=desktop_app", 0), 0u) << opened[0];
  // A button without an opener of its own uses the service.
  EXPECT_NE(TarnFeedbackServicePageOpener::shared(), nullptr);
}

}  // namespace
}  // namespace tarn
