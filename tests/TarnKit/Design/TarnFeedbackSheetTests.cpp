/*
 * Builds the feedback sheet with fake ports, lays its view tree out at a fixed size and checks the
 * frames, texts, symbols and enabled flags found in the result. A layout is a snapshot: a test
 * that presses a button, pastes or submits changes the sheet's state and must lay the sheet out
 * again to see the effect. The nodes that queries return point into that snapshot, so the root
 * stays in a named variable and nodes are looked up again once it is replaced. The receipt card is
 * laid out by itself from a hand-made receipt, so no submission has to finish.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "Platform/UI/FakeApplicationHiddenProvider.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/SymbolGlyphs.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/TarnFeedbackSheet.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"
#include "tests/Support/ViewPressing.h"

namespace tarn {
namespace {

using platform::Rect;
using platform::ui::LayoutDirection;
using platform::ui::LayoutNode;
using platform::ui::ViewInteraction;
using platform::ui::ViewKind;
using platform::ui::ViewLayout;
namespace Q = platform::ui::ViewQuery;

// GoogleTest creates a new fixture object for each test, so every test starts with an empty
// pasteboard and a close count of zero. Sheets made within one test share both.
class TarnFeedbackSheetTests : public strevio::test::LocalizedTextTest {
 protected:
  // The defaults give an English, closable sheet for a known application name; tests override only
  // what they examine. The close callback captures the fixture, so a sheet must not outlive its
  // test.
  std::unique_ptr<TarnFeedbackSheet> makeSheet(TarnLanguage language = TarnLanguage::en, bool closable = true,
                                               std::string appName = "Strevio") {
    TarnFeedbackSheetPorts ports;
    ports.pasteboard = pasteboard_;
    // A constant clock and an opener that does nothing keep the tests independent of the time of
    // day and stop a pressed link from starting a browser.
    ports.unixSeconds = [] { return int64_t{1700000000}; };
    ports.opener = [](const platform::Url&) {};
    TarnAtmosphericBackdropNSView::Providers backdrop;
    backdrop.application = std::make_shared<platform::ui::FakeApplicationHiddenProvider>();
    // Left empty when the sheet is not closable. An empty std::function is how the sheet learns
    // that it has no close action, and it then leaves out Close, Escape and Done.
    std::function<void()> onClose;
    if (closable) onClose = [this] { ++closes_; };
    return std::make_unique<TarnFeedbackSheet>(
        std::move(appName), TarnAppVersion{"2.4.0", "240"}, TarnProductPalette::deepViolet, language,
        std::string("https://feedback.test"), std::move(onClose), std::move(ports), std::move(backdrop), [] {
          return TarnAppInformation{std::nullopt, std::nullopt, std::nullopt, "tests"};
        });
  }

  // Asks the sheet for its body anew on each call, so the tree reflects the state at that moment.
  // The default height of 1200 is well above the sheet's minimum of 540.
  LayoutNode layout(const TarnFeedbackSheet& sheet, platform::Size size = {600, 1200}) {
    return ViewLayout(measurer_).layout(sheet.body(), size);
  }

  // Goes straight to the state instead of pressing the paste button. The bytes are announced as
  // PNG whatever they hold, which lets a test paste data that cannot be decoded.
  void paste(TarnFeedbackSheet& sheet, std::string bytes) {
    pasteboard_->setData(platform::Pasteboard::pngType, std::move(bytes));
    sheet.uiState()->pasteFromClipboard();
  }

  // A single-colour picture. Encoding the same size twice must give the same bytes, because the
  // tile test compares stored data with a second call.
  static std::string png(uint32_t width, uint32_t height) {
    return platform::PNGCodec::encode(platform::GraphicsImage::filled(width, height, 200, 40, 90)).value();
  }

  // The same object is handed to the sheet's ports, so what a test puts here is what the sheet
  // reads when it pastes.
  std::shared_ptr<platform::InMemoryPasteboard> pasteboard_ = std::make_shared<platform::InMemoryPasteboard>();
  platform::ui::FixedTextMeasurer measurer_;
  int closes_ = 0;
};

TEST_F(TarnFeedbackSheetTests, TheSheetIsAtLeast560By540AndGrowsWithItsRoom) {
  const auto sheet = makeSheet();
  struct Case {
    platform::Size offered, taken;
  } cases[] = {{{300, 200}, {560, 540}}, {{560, 540}, {560, 540}}, {{800, 900}, {800, 900}}};
  // The sheet never takes less than its minimum: an offer of 300 by 200 still yields 560 by 540.
  // Above the minimum it takes the whole offer, as with 800 by 900.
  for (const Case& c : cases) {
    const LayoutNode root = layout(*sheet, c.offered);
    EXPECT_EQ(root.frame.size, c.taken) << c.offered.width << " x " << c.offered.height;
  }
  // The ground background fills the whole sheet under the scrolling column.
  const LayoutNode root = layout(*sheet, {800, 900});
  // The background is recognised by its hosted native view. Its frame must start at the origin and
  // match the root's size, with no column padding applied.
  const LayoutNode* ground = Q::find(root, [](const LayoutNode& n) { return n.node->hostedView != nullptr; });
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->frame, Rect(0, 0, 800, 900));
  EXPECT_NE(Q::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::scroll; }), nullptr);
}

TEST_F(TarnFeedbackSheetTests, ATileIs124WideWithA112By68PictureAndUndecodableBytesKeepTheirTile) {
  const auto sheet = makeSheet();
  paste(*sheet, png(400, 300));
  // These 2048 bytes are no PNG, yet the paste is kept as a second screenshot instead of being
  // dropped.
  paste(*sheet, std::string(2048, 'x'));
  const LayoutNode root = layout(*sheet);
  // Tiles come in the order of the pastes: index 0 is the real picture, index 1 the undecodable
  // one. The count is asserted first because both are indexed below.
  const auto tiles = Q::findAll(root, [](const LayoutNode& n) { return n.node->identifier == "screenshotTile"; });
  ASSERT_EQ(tiles.size(), 2u);
  for (const LayoutNode* tile : tiles) EXPECT_EQ(tile->frame.width(), TarnFeedbackSheet::tileWidth);
  EXPECT_EQ(TarnFeedbackSheet::tileWidth, 124);

  const LayoutNode* picture = Q::findIdentifier(*tiles[0], "thumbnail");
  ASSERT_NE(picture, nullptr);
  // The width follows from the tile: 124 less 6 of padding on either side leaves 112.
  EXPECT_EQ(picture->frame.size, (platform::Size{112, 68}));
  EXPECT_EQ(picture->frame.minX(), tiles[0]->frame.minX() + 6);  // the tile's padding
  ASSERT_NE(picture->children.size(), 0u);
  // The picture is cut to the frame's proportions, so filling the frame crops nothing more.
  const LayoutNode& image = picture->children.front();
  ASSERT_NE(image.node->bitmap, nullptr);
  // Without the cut, a 400 by 300 picture filling a width of 112 would be 84 tall and stick out of
  // the 68 high frame, so equal frames show that the cut took place.
  EXPECT_EQ(image.frame, picture->frame);

  // The second holds no picture but its size and its remove button.
  EXPECT_EQ(Q::findIdentifier(*tiles[1], "thumbnail"), nullptr);
  EXPECT_NE(Q::findText(*tiles[1], sheet->uiState()->screenshots()[1].formattedSize()), nullptr);
  const LayoutNode* remove = Q::findButton(*tiles[1], "Remove");
  ASSERT_NE(remove, nullptr);
  EXPECT_NE(Q::findSymbol(*remove, "xmark.circle.fill"), nullptr);
  // Pressing the button inside the second tile must remove that screenshot and no other. The root
  // laid out before the press still shows both tiles, so the result is read from the state.
  ASSERT_TRUE(strevio::test::pressAt(root, remove));
  ASSERT_EQ(sheet->uiState()->screenshots().size(), 1u);
  // The remaining entry is the first paste, and its data is still the pasted bytes, not the
  // picture cut for the tile.
  EXPECT_EQ(sheet->uiState()->screenshots()[0].data, png(400, 300));
  // No file names are shown.
  const LayoutNode after = layout(*sheet);
  for (const std::string& text : Q::texts(after)) EXPECT_EQ(text.find(".png"), std::string::npos) << text;
}

TEST_F(TarnFeedbackSheetTests, TheTilePictureIsACentredCutWithRoundedCorners) {
  struct Case {
    uint32_t width, height, cutWidth, cutHeight;
  } cases[] = {{224, 136, 224, 136}, {448, 136, 224, 136}, {224, 400, 224, 136}, {10, 10, 10, 6}};
  for (const Case& c : cases) {
    platform::GraphicsImage image = platform::GraphicsImage::filled(c.width, c.height, 0, 0, 0, 255);
    // A marker column in the middle survives the cut.
    for (uint32_t y = 0; y < c.height; ++y) image.pixel(c.width / 2, y)[0] = 255;
    const auto cut = TarnFeedbackSheet::tilePicture(image);
    ASSERT_TRUE(cut.has_value()) << c.width << "x" << c.height;
    EXPECT_EQ(cut->width, c.cutWidth) << c.width << "x" << c.height;
    EXPECT_EQ(cut->height, c.cutHeight) << c.width << "x" << c.height;
    // Corners are examined only on the 224 wide cuts. The 10 by 6 cut is checked for its size and
    // its centre pixel alone.
    if (cut->width >= 100) {
      EXPECT_EQ(cut->pixel(0, 0)[3], 0);  // a rounded corner
      EXPECT_EQ(cut->pixel(cut->width - 1, cut->height - 1)[3], 0);
      EXPECT_EQ(cut->pixel(cut->width / 2, 0)[3], 255);  // the straight edge between
    }
    EXPECT_EQ(cut->pixel(cut->width / 2, cut->height / 2)[3], 255);
    EXPECT_EQ(cut->pixel(cut->width / 2, cut->height / 2)[0], 255);
  }
  // A default-constructed image has nothing to cut, so the result is empty and callers have to
  // check for it.
  EXPECT_FALSE(TarnFeedbackSheet::tilePicture(platform::GraphicsImage{}).has_value());
}

TEST_F(TarnFeedbackSheetTests, TheColumnIsPadded20AndTheBlocksKeepTheirSpacing) {
  const auto sheet = makeSheet();
  const LayoutNode root = layout(*sheet, {600, 1200});
  const LayoutNode* title = Q::findText(root, "We continuously improve our programs by listening to you");
  const LayoutNode* bug = Q::findIdentifier(root, "kind.bug");
  const LayoutNode* close = Q::findButton(root, "Close");
  ASSERT_TRUE(title && bug && close);
  // The header's top and the close button's trailing edge sit 20 inside the sheet.
  EXPECT_EQ(title->frame.minY(), 20);
  EXPECT_EQ(close->frame.maxX(), 600 - 20);
  // Brand mark of 28, then 12 to the text column.
  const LayoutNode* mark = Q::find(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::hstack; });
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->children.front().frame.minX(), 20);
  EXPECT_EQ(TarnFeedbackSheet::brandMarkSize, 28);
  // Chip icons are 13, the chips padded 10 across: the icon starts 10 inside the chip.
  const LayoutNode* icon = Q::findSymbol(*bug, "ladybug.fill");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->frame.size, (platform::Size{13, 13}));
  EXPECT_EQ(icon->frame.minX(), bug->frame.minX() + 10);
  // The kind card: 14 of padding around its content, the first chip 20 + 14 + 14 in.
  EXPECT_EQ(bug->frame.minX(), 20 + 14);

  // Laid out alone, the card has its own origin, so the seal's offset of 20 is purely the card's
  // padding, without the column's. The receipt's values are the reference, the attachment count
  // and the message.
  const LayoutNode card = ViewLayout(measurer_).layout(sheet->receiptCard({"FB-1", 1, "Thanks."}), {520, 300});
  const LayoutNode* seal = Q::findSymbol(card, "checkmark.seal.fill");
  ASSERT_NE(seal, nullptr);
  EXPECT_EQ(seal->frame.size, (platform::Size{22, 22}));
  EXPECT_EQ(seal->frame.minX(), 20);  // the receipt card's padding
  EXPECT_EQ(seal->frame.minY(), 20);
}

TEST_F(TarnFeedbackSheetTests, TheHeaderShowsTheBrandMarkTitleDescriptionAndCloseButton) {
  const auto sheet = makeSheet();
  // A name that resolves to a known application gets that application's mark; any other name falls
  // back to the mark of the current application.
  EXPECT_EQ(sheet->brandStyle(), TarnBrandMarkStyle::app(*TarnAppIdentity::resolve("Strevio")));
  EXPECT_EQ(makeSheet(TarnLanguage::en, true, "Some Other Tool")->brandStyle(), TarnBrandMarkStyle::currentApp());

  const LayoutNode root = layout(*sheet);
  EXPECT_NE(Q::findText(root, "We continuously improve our programs by listening to you"), nullptr);
  EXPECT_NE(Q::findText(root,
                        "Spotted a bug in Strevio, have a feature wish, or a new app idea? Share your email and "
                        "an optional screenshot."),
            nullptr);
  const LayoutNode* close = Q::findButton(root, "Close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->node->keyboardShortcut, "escape");
  const LayoutNode* symbol = Q::findSymbol(*close, "xmark.circle.fill");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->frame.size, (platform::Size{18, 18}));
  EXPECT_EQ(symbol->node->colorToken, "textSecondary");
  // The key press is sent through the laid-out tree, so it reaches the close button by its
  // shortcut. The count of one shows that the callback ran exactly once.
  EXPECT_TRUE(ViewInteraction(root).pressKey("escape"));
  EXPECT_EQ(closes_, 1);

  // The description names the application mid-sentence in English, first in Turkish.
  EXPECT_EQ(makeSheet(TarnLanguage::tr)->descriptionText().rfind("Strevio içinde bir hata mı gördünüz", 0), 0u);
  EXPECT_NE(sheet->descriptionText().find(" in Strevio, "), std::string::npos);
}

TEST_F(TarnFeedbackSheetTests, WithoutOnCloseThereIsNoCloseButtonNoEscapeAndNoDone) {
  const auto sheet = makeSheet(TarnLanguage::en, false);
  const LayoutNode root = layout(*sheet);
  EXPECT_EQ(Q::findButton(root, "Close"), nullptr);
  // False means that no view in the tree took the key.
  EXPECT_FALSE(ViewInteraction(root).pressKey("escape"));

  const auto withClose = makeSheet();
  for (auto* s : {sheet.get(), withClose.get()}) {
    // A receipt arrives through a successful submission; the card is drawn from the receipt alone.
    const LayoutNode card = ViewLayout(measurer_).layout(s->receiptCard({"FB-1", 0, "Thanks."}), {520, 300});
    // Done depends on the close callback just as the Close button does, while sending another note
    // is offered on both sheets.
    EXPECT_EQ(Q::findButton(card, "Done") != nullptr, s == withClose.get());
    EXPECT_NE(Q::findButton(card, "Send Another Note"), nullptr);
  }
}

TEST_F(TarnFeedbackSheetTests, TheReceiptCardShowsTheReferenceAndTheCameraCountFromOne) {
  const auto sheet = makeSheet(TarnLanguage::tr);
  // The reference text takes its language as an argument and needs no sheet, so both languages can
  // be checked here although the sheet is Turkish.
  EXPECT_EQ(TarnFeedbackSheet::referenceText({"FB-2041", 2, ""}, TarnLanguage::en), "Reference: FB-2041");
  EXPECT_EQ(TarnFeedbackSheet::referenceText({"FB-2041", 2, ""}, TarnLanguage::tr), "Takip Kodu: FB-2041");
  struct Case {
    int64_t count;
    std::optional<std::string> shown;
  } cases[] = {{0, std::nullopt}, {1, "\U0001F4F7 1"}, {3, "\U0001F4F7 3"}};
  for (const Case& c : cases) {
    const LayoutNode card =
        ViewLayout(measurer_).layout(sheet->receiptCard({"FB-2041", c.count, "Okuyoruz."}), {520, 300});
    EXPECT_NE(Q::findText(card, "Takip Kodu: FB-2041"), nullptr);
    EXPECT_NE(Q::findText(card, "Zaman ayırıp yazdığınız için teşekkürler!"), nullptr);
    EXPECT_NE(Q::findText(card, "Okuyoruz."), nullptr);
    EXPECT_NE(Q::findSymbol(card, "checkmark.seal.fill"), nullptr);
    const LayoutNode* count = Q::findIdentifier(card, "attachmentsCount");
    // Compares presence on both sides and ends the test on a mismatch. Past this line a found view
    // implies an expected text, which makes the dereference below valid.
    ASSERT_EQ(count != nullptr, c.shown.has_value()) << c.count;
    if (count) {
      EXPECT_EQ(count->node->text, *c.shown);
    }
    EXPECT_NE(Q::findButton(card, "Tamam"), nullptr);
    EXPECT_NE(Q::findButton(card, "Yeni Bildirim Gönder"), nullptr);
  }
}

TEST_F(TarnFeedbackSheetTests, RightToLeftLanguagesMirrorTheWholeSheet) {
  // English serves as the control: the same comparisons must come out the other way for it.
  for (const TarnLanguage language : {TarnLanguage::ar, TarnLanguage::fa, TarnLanguage::he, TarnLanguage::en}) {
    const auto sheet = makeSheet(language);
    const bool rtl = language != TarnLanguage::en;
    EXPECT_EQ(sheet->layoutDirection(), rtl ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight);
    const LayoutNode root = layout(*sheet);
    const LayoutNode* bug = Q::findIdentifier(root, "kind.bug");
    const LayoutNode* feature = Q::findIdentifier(root, "kind.feature");
    ASSERT_NE(bug, nullptr);
    ASSERT_NE(feature, nullptr);
    // The first kind sits on the leading side.
    EXPECT_EQ(bug->frame.minX() > feature->frame.minX(), rtl) << language.rawValue();
    // The direction set for the sheet must also reach nested views such as the chip, not just the
    // root.
    EXPECT_EQ(bug->direction, rtl ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight);
  }
}

TEST_F(TarnFeedbackSheetTests, KindChipsAreTwoEqualColumnsAndShowTheSelection) {
  const auto sheet = makeSheet();
  LayoutNode root = layout(*sheet);
  std::vector<const LayoutNode*> chips;
  // The chips fill the grid row by row: indices 0 and 1 form the first row, and index 2 starts the
  // second row below index 0. The gap is 8 both across and down.
  for (const char* id : {"kind.bug", "kind.feature", "kind.new_app", "kind.general"}) {
    chips.push_back(Q::findIdentifier(root, id));
    ASSERT_NE(chips.back(), nullptr) << id;
  }
  EXPECT_EQ(chips[0]->frame.width(), chips[1]->frame.width());
  EXPECT_EQ(chips[0]->frame.minY(), chips[1]->frame.minY());
  EXPECT_EQ(chips[2]->frame.minX(), chips[0]->frame.minX());
  EXPECT_EQ(chips[2]->frame.minY(), chips[0]->frame.maxY() + 8);
  EXPECT_EQ(chips[1]->frame.minX(), chips[0]->frame.maxX() + 8);

  // Takes the first shape inside the chip as its background and dereferences it unchecked, so a
  // chip without a shape would crash the test instead of failing it.
  const auto background = [](const LayoutNode& chip) {
    return Q::find(chip, [](const LayoutNode& n) { return n.node->kind == ViewKind::shape; })->node->colorToken;
  };
  const auto iconToken = [](const LayoutNode& chip, TarnFeedbackKind kind) {
    return Q::findSymbol(chip, kind.symbolName())->node->colorToken;
  };
  EXPECT_EQ(background(*chips[1]), "surface3");  // feature, the initial kind
  EXPECT_EQ(iconToken(*chips[1], TarnFeedbackKind::feature), "accent");
  EXPECT_EQ(background(*chips[0]), "surface1");
  EXPECT_EQ(iconToken(*chips[0], TarnFeedbackKind::bug), "textSecondary");

  ASSERT_TRUE(strevio::test::pressAt(root, chips[0]));
  EXPECT_EQ(sheet->uiState()->kind(), TarnFeedbackKind::bug);
  // Replacing the root invalidates the pointers collected in chips, so the chips below are found
  // again by identifier. Both are checked because selecting one kind must also deselect the
  // previous one.
  root = layout(*sheet);
  EXPECT_EQ(background(*Q::findIdentifier(root, "kind.bug")), "surface3");
  EXPECT_EQ(background(*Q::findIdentifier(root, "kind.feature")), "surface1");
}

TEST_F(TarnFeedbackSheetTests, FieldsEditTheStateAndShowItsValues) {
  const auto sheet = makeSheet(TarnLanguage::tr);
  LayoutNode root = layout(*sheet);
  for (const char* label : {"E-posta Adresiniz *", "Adınız (opsiyonel)", "Kısa Başlık *", "Detaylar / Fikriniz *"})
    EXPECT_NE(Q::findText(root, label), nullptr) << label;
  // Pairs each input's identifier with a reader of the matching state value, so that writing
  // through the view and reading from the state take separate paths.
  struct Case {
    const char* id;
    std::function<std::string()> read;
  } cases[] = {{"email", [&] { return sheet->uiState()->email(); }},
               {"senderName", [&] { return sheet->uiState()->senderName(); }},
               {"subject", [&] { return sheet->uiState()->subject(); }},
               {"message", [&] { return sheet->uiState()->message(); }}};
  for (const Case& c : cases) {
    const LayoutNode* input = Q::findIdentifier(root, c.id);
    ASSERT_NE(input, nullptr) << c.id;
    // Each field receives a text of its own, so two inputs bound to the same value would be
    // noticed. Bindings are live: the new value reads back through the old tree without another
    // layout. The email field stores its text unchanged although it is no address.
    input->node->binding.set(std::string("value of ") + c.id);
    EXPECT_EQ(c.read(), std::string("value of ") + c.id);
    EXPECT_EQ(input->node->binding.value(), std::string("value of ") + c.id);
  }
  const LayoutNode* details = Q::findIdentifier(root, "message");
  EXPECT_TRUE(details->node->multiline);
  EXPECT_GE(details->frame.height(), TarnFeedbackSheet::detailsMinHeight);
  EXPECT_EQ(Q::findIdentifier(root, "subject")->node->placeholder, "Konuyu tek cümlede özetleyin…");
}

TEST_F(TarnFeedbackSheetTests, TheScreenshotHeadingHintAndErrorRowFollowTheState) {
  const auto sheet = makeSheet();
  LayoutNode root = layout(*sheet);
  // With no screenshots, hint or error, these views are left out of the tree entirely instead of
  // being laid out empty.
  EXPECT_EQ(Q::findIdentifier(root, "screenshotStrip"), nullptr);
  EXPECT_EQ(Q::findIdentifier(root, "statusHint"), nullptr);
  EXPECT_EQ(Q::findIdentifier(root, "errorRow"), nullptr);
  EXPECT_NE(Q::findButton(root, "Paste Clipboard"), nullptr);
  EXPECT_NE(Q::findButton(root, "Choose Image…"), nullptr);
  EXPECT_NE(Q::findText(root, "Screenshots (optional, up to 5)"), nullptr);

  // An empty pasteboard gives the hint and no error.
  ASSERT_TRUE(strevio::test::pressAt(root, Q::findButton(root, "Paste Clipboard")));
  root = layout(*sheet);
  const LayoutNode* hint = Q::findIdentifier(root, "statusHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->node->text, *sheet->uiState()->statusHint());
  EXPECT_EQ(Q::findIdentifier(root, "errorRow"), nullptr);

  // Six pastes: the sixth is refused in the error row.
  for (int i = 0; i < 6; ++i) paste(*sheet, png(20, 20));
  root = layout(*sheet);
  EXPECT_NE(Q::findIdentifier(root, "screenshotStrip"), nullptr);
  const LayoutNode* error = Q::findIdentifier(root, "errorRow");
  ASSERT_NE(error, nullptr);
  EXPECT_NE(Q::findText(*error, *sheet->uiState()->errorMessage()), nullptr);
  EXPECT_EQ(Q::findSymbol(*error, "exclamationmark.triangle.fill")->node->colorToken, "warning");
  EXPECT_EQ(Q::findAll(root, [](const LayoutNode& n) { return n.node->identifier == "screenshotTile"; }).size(), 5u);
  // The error row sits between the screenshots and the action row.
  EXPECT_GT(error->frame.minY(), Q::findIdentifier(root, "screenshotStrip")->frame.maxY());
  EXPECT_LT(error->frame.maxY(), Q::findIdentifier(root, "send")->frame.minY());
}

TEST_F(TarnFeedbackSheetTests, WhileSendingOnlySendIsDisabledAndShowsTheSpinner) {
  const auto sheet = makeSheet();
  LayoutNode root = layout(*sheet);
  // The footer joins the application name and the short version; the build number 240 is not part
  // of this text.
  EXPECT_NE(Q::findText(root, "Strevio v2.4.0"), nullptr);
  const LayoutNode* send = Q::findIdentifier(root, "send");
  ASSERT_NE(send, nullptr);
  EXPECT_TRUE(send->node->enabled);
  EXPECT_NE(Q::findText(*send, "Send Feedback"), nullptr);
  EXPECT_EQ(Q::find(*send, [](const LayoutNode& n) { return n.node->kind == ViewKind::progress; }), nullptr);

  // No main queue runs here, so the submission stays in flight.
  sheet->uiState()->setEmail("not an address");
  // The sending state is set before this call returns, even with an email that is not an address,
  // so the next layout can already show it.
  sheet->uiState()->submitFeedback();
  ASSERT_TRUE(sheet->uiState()->isSubmitting());
  root = layout(*sheet);
  send = Q::findIdentifier(root, "send");
  EXPECT_FALSE(send->node->enabled);
  EXPECT_NE(Q::findText(*send, "Sending…"), nullptr);
  EXPECT_NE(Q::find(*send, [](const LayoutNode& n) { return n.node->kind == ViewKind::progress; }), nullptr);
  // Only sending again is blocked. The user can still close the sheet, add screenshots or change
  // the kind in the meantime.
  for (const char* other : {"Paste Clipboard", "Choose Image…", "Open in Browser", "Close"})
    EXPECT_TRUE(Q::findButton(root, other)->node->enabled) << other;
  EXPECT_TRUE(Q::findIdentifier(root, "kind.bug")->node->enabled);
}

TEST_F(TarnFeedbackSheetTests, EverySymbolTheSheetShowsIsDrawn) {
  const auto sheet = makeSheet();
  paste(*sheet, png(20, 20));
  std::vector<std::string> names;
  const auto collect = [&](const LayoutNode& root) {
    // The names are copied as strings because the roots passed in are temporaries that are gone
    // once the call ends.
    for (const LayoutNode* n : Q::findAll(root, [](const LayoutNode& n) { return !n.node->symbolName.empty(); }))
      names.push_back(n->node->symbolName);
  };
  collect(layout(*sheet));
  // The receipt card is not part of the sheet's body before a submission succeeds, so its symbols
  // are collected separately.
  collect(ViewLayout(measurer_).layout(sheet->receiptCard({"FB-1", 1, "Thanks."}), {520, 300}));
  // This list guards the loop after it: if the search found few symbols or none, checking the
  // collected names would pass without proving anything.
  for (const char* expected :
       {"xmark.circle.fill", "ladybug.fill", "sparkles", "lightbulb.fill", "bubble.left.and.bubble.right.fill",
        "photo.on.rectangle.angled", "doc.on.clipboard", "plus.circle", "safari", "checkmark.seal.fill"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  // Covers every collected name, including symbols not listed above, so a newly added symbol
  // without a glyph fails here.
  for (const std::string& name : names) EXPECT_TRUE(platform::ui::SymbolGlyphs::isKnown(name)) << name;
}

}  // namespace
}  // namespace tarn
