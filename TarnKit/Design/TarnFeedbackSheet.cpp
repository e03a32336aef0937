/*
 * Draws the feedback form from a shared state object and sends edits and clicks back to it. body()
 * puts a header above either the composer form or, once the state holds a receipt, the receipt
 * card, all over a painted ground. The builders are const and read the state while they run, so a
 * change shows up when body() is called again. The callbacks hold the state weakly: a view tree
 * that outlives the sheet does not keep the state alive, and its late clicks do nothing.
 * tilePicture() needs no state and works on pixels alone.
 */
#include "TarnKit/Design/TarnFeedbackSheet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/TarnBrandMark.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassCard.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnGroundBackground.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

using namespace platform::ui;
using platform::EdgeInsets;
using platform::GraphicsColor;
using platform::GraphicsImage;

namespace {

// The platform's text styles.
constexpr double captionSize = 10;
constexpr double caption2Size = 10;
constexpr double calloutSize = 12;
constexpr double headlineSize = 13;

// As a frame's maximum this lets a view grow to whatever space it is offered.
constexpr double infinity = std::numeric_limits<double>::infinity();

const GraphicsColor white = GraphicsColor::rgb(1, 1, 1);

ViewFont caption(int weight = 400) { return ViewFont::system(captionSize, weight); }
ViewFont caption2Mono() { return ViewFont::system(caption2Size, 400, ViewFont::Design::monospaced); }

View label(const std::string& text) {
  return Text(text).font(caption(600)).foreground(TarnGlassTokens::textSecondary, "textSecondary");
}

// A glass button of caption text, with its symbol first when it has one.
View glassButton(const std::string& title, const std::string& symbolName, std::function<void()> action) {
  std::vector<View> content;
  if (!symbolName.empty()) content.push_back(Symbol(symbolName, caption()));
  content.push_back(Text(title).font(caption()));
  return Button(HStack(std::move(content), 5, VerticalAlignment::center), std::move(action),
                TarnGlassButtonStyle(false).style());
}

// The platform's prominent bordered button, tinted: white text on the tint.
ButtonStyle prominentStyle(GraphicsColor tint) {
  // The returned function outlives this call, so it takes its own copy of the tint. The content
  // shape repeats the 6 point rounded rectangle, which makes the padding around the label part of
  // the click area.
  return [tint](const View& content, bool pressed) {
    return content.foreground(white)
        .background(RoundedRectangle(6, tint).foreground(tint, "accent"))
        .contentShape({ShapeKind::roundedRectangle, 6, true, tint, std::nullopt, 1})
        .opacity(pressed ? 0.85 : 1);
  };
}

// A borderless button: its label alone, the label's shape the click target.
View borderless(View content, std::function<void()> action) { return Button(std::move(content), std::move(action)); }

// Ties a text control to one getter and one setter of the state, passed as member pointers, so
// that the fields share a single implementation. Once the state is gone, reading gives an empty
// string and writing drops the value.
TextBinding bind(const std::weak_ptr<TarnFeedbackSheetState>& weak,
                 const std::string& (TarnFeedbackSheetState::*get)() const,
                 void (TarnFeedbackSheetState::*set)(std::string)) {
  return {[weak, get] {
            // The lock keeps the state alive during the read. The text leaves as a copy, because
            // the getter's reference could dangle as soon as this local pointer is released.
            const auto state = weak.lock();
            return state ? ((*state).*get)() : std::string();
          },
          [weak, set](const std::string& value) {
            if (const auto state = weak.lock()) ((*state).*set)(value);
          }};
}

View field(const std::string& title, View input) {
  return VStack({label(title), std::move(input)}, 4, HorizontalAlignment::leading);
}

// Fixes the width alone and leaves the other frame fields at their defaults.
FrameSpec tileFrame() {
  FrameSpec frame;
  frame.width = TarnFeedbackSheet::tileWidth;
  return frame;
}

}  // namespace

// The identity and language values move into the state, which the methods below ask for them; the
// sheet itself keeps just the palette, the backdrop context and the information callback.
TarnFeedbackSheet::TarnFeedbackSheet(std::string appName, TarnAppVersion version, TarnProductPalette palette,
                                     TarnLanguage language, std::optional<std::string> baseURL,
                                     std::function<void()> onClose, TarnFeedbackSheetPorts ports,
                                     TarnAtmosphericBackdropNSView::Providers backdrop,
                                     std::function<TarnAppInformation()> information)
    : palette_(palette),
      state_(TarnFeedbackSheetState::make(
          {std::move(appName), std::move(version), language, std::move(baseURL), std::move(onClose)},
          std::move(ports))),
      backdrop_(std::make_shared<TarnAtmosphericBackdropRepresentable::Context>()),
      information_(std::move(information)) {
  // The context is created once and handed to the ground at each body() call, so what the backdrop
  // keeps in it carries over from one build of the view to the next. The shared pointer also lets
  // the const body() pass it on as a mutable object.
  backdrop_->providers = std::move(backdrop);
}

std::string TarnFeedbackSheet::text(std::string_view en, std::string_view tr) const {
  return tarnText(en, tr, language());
}

// The application name given to the sheet decides the emblem. A name that resolves to no known
// identity falls back to the style of the current application.
TarnBrandMarkStyle TarnFeedbackSheet::brandStyle() const {
  if (const auto identity = TarnAppIdentity::resolve(state_->inputs().appName))
    return TarnBrandMarkStyle::app(*identity);
  return TarnBrandMarkStyle::currentApp();
}

// body() sets this on the root view, so the direction applies to the sheet as a whole and the
// builders need no mirrored variants.
LayoutDirection TarnFeedbackSheet::layoutDirection() const {
  return language().isRTL() ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight;
}

std::string TarnFeedbackSheet::footerText() const {
  return state_->inputs().appName + " " + state_->inputs().version.tag();
}

// Each language gets its own complete sentence around the name, since the name stands in the
// middle of the English text but opens the Turkish one. Both are built on each call and text()
// picks one.
std::string TarnFeedbackSheet::descriptionText() const {
  const std::string& name = state_->inputs().appName;
  return text("Spotted a bug in " + name +
                  ", have a feature wish, or a new app idea? Share your email and an "
                  "optional screenshot.",
              name +
                  " içinde bir hata mı gördünüz, özellik öneriniz ya da yeni bir program fikriniz mi var? "
                  "E-postanız ve ekran görüntüsüyle bize yazın.");
}

// Works from its arguments alone, without a sheet. In English a reference code of AB12 gives
// "Reference: AB12".
std::string TarnFeedbackSheet::referenceText(const TarnFeedbackReceipt& receipt, TarnLanguage language) {
  return tarnText("Reference", "Takip Kodu", language) + ": " + receipt.referenceCode;
}

// The presence of a receipt is the one thing that chooses the page: the composer and the receipt
// card are never shown together, while the header stays on both.
View TarnFeedbackSheet::body(const ViewEnvironment& environment) const {
  std::vector<View> column{headerRow()};
  if (const auto& receipt = state_->receipt())
    column.push_back(receiptCard(*receipt));
  else
    column.push_back(composerForm());
  const View content = VStack(std::move(column), 16, HorizontalAlignment::leading)
                           .padding(20)
                           .flexibleFrame(std::nullopt, std::nullopt, infinity, std::nullopt, std::nullopt,
                                          std::nullopt, Alignment::topLeading());
  const View ground = TarnGroundBackground(palette_, TarnBackgroundAtmosphere::automatic,
                                           TarnBackgroundMotion::oceanDrift, 1.0, false, {})
                          .body(environment, *backdrop_);
  // The order matters: the ground comes first and so lies behind. It is outside the scroll view,
  // so it stays in place while the content moves. The frame sets minimum sizes with unbounded
  // maximums, which lets the sheet grow with its window.
  return ZStack({ground, Scroll(content)})
      .flexibleFrame(minWidth, std::nullopt, infinity, minHeight, std::nullopt, infinity)
      .layoutDirection(layoutDirection())
      .identifier("feedbackSheet");
}

View TarnFeedbackSheet::headerRow() const {
  std::vector<View> row{
      TarnBrandMark(brandMarkSize, brandStyle(), std::nullopt, information_).body(),
      VStack({Text(text("We continuously improve our programs by listening to you",
                        "Sizi dinleyerek programlarımızı sürekli geliştiriyoruz"))
                  .font(ViewFont::system(16, 700))
                  .foreground(white),
              Text(descriptionText()).font(caption()).foreground(TarnGlassTokens::textSecondary, "textSecondary")},
             4, HorizontalAlignment::leading),
      Spacer()};
  // Escape is bound to the close button itself, so when the state cannot be closed neither the
  // button nor the shortcut exists. The button shows a symbol without text and therefore carries a
  // spoken label.
  if (state_->canClose()) {
    const std::weak_ptr<TarnFeedbackSheetState> weak = state_;
    row.push_back(borderless(Symbol("xmark.circle.fill", ViewFont::system(18))
                                 .foreground(TarnGlassTokens::textSecondary, "textSecondary"),
                             [weak] {
                               if (const auto state = weak.lock()) state->close();
                             })
                      .keyboardShortcut("escape")
                      .accessibilityLabel(text("Close", "Kapat")));
  }
  return HStack(std::move(row), 12, VerticalAlignment::top);
}

// The error row is present only while the state has a message, and it then stands directly above
// the buttons, next to the send action.
View TarnFeedbackSheet::composerForm() const {
  std::vector<View> blocks{kindCard(), fieldsCard(), screenshotsCard()};
  if (const auto& message = state_->errorMessage()) blocks.push_back(errorRow(*message));
  blocks.push_back(actionRow());
  return VStack(std::move(blocks), 14, HorizontalAlignment::leading);
}

View TarnFeedbackSheet::kindCard() const {
  const std::weak_ptr<TarnFeedbackSheetState> weak = state_;
  const GraphicsColor accent = palette_.accentColor();
  std::vector<View> chips;
  // The grid below takes chips 0 to 3 by index, so this list has to yield at least four kinds. A
  // further kind would also need a row of its own in the grid.
  for (const TarnFeedbackKind::Value value : TarnFeedbackKind::allCases) {
    const TarnFeedbackKind kind(value);
    const bool selected = kind == state_->kind();
    const View icon = selected
                          ? Symbol(std::string(kind.symbolName()), ViewFont::system(13)).foreground(accent, "accent")
                          : Symbol(std::string(kind.symbolName()), ViewFont::system(13))
                                .foreground(TarnGlassTokens::textSecondary, "textSecondary");
    // The trailing spacer stretches the chip's content across its column. The selected border
    // multiplies the accent's own alpha instead of replacing it: an accent with alpha 0.5 gets a
    // border of 0.425. Either border lies over the chip and ignores hits, so clicks reach the
    // button.
    const View content =
        HStack({icon, Text(kind.title(language())).font(caption(selected ? 600 : 500)).foreground(white), Spacer()}, 8,
               VerticalAlignment::center)
            .padding(EdgeInsets{8, 10, 8, 10})
            .background(
                selected
                    ? RoundedRectangle(10, TarnGlassTokens::surface3).foreground(TarnGlassTokens::surface3, "surface3")
                    : RoundedRectangle(10, TarnGlassTokens::surface1).foreground(TarnGlassTokens::surface1, "surface1"))
            .overlay(selected ? RoundedRectangle(10, std::nullopt, accent.withAlpha(accent.alpha * 0.85), 1)
                                    .foreground(accent.withAlpha(accent.alpha * 0.85), "accent")
                                    .allowsHitTesting(false)
                              : RoundedRectangle(10, std::nullopt, TarnGlassTokens::borderSubtle, 1)
                                    .foreground(TarnGlassTokens::borderSubtle, "borderSubtle")
                                    .allowsHitTesting(false));
    // The kind is captured by value because the loop variable is gone when the click comes. The
    // unbounded maximum width lets the two chips of a row share it equally.
    chips.push_back(borderless(content,
                               [weak, kind] {
                                 if (const auto state = weak.lock()) state->selectKind(kind);
                               })
                        .identifier("kind." + std::string(kind.rawValue()))
                        .maxWidth(infinity));
  }
  // Two equal columns, two rows.
  const View grid =
      VStack({HStack({chips[0], chips[1]}, 8), HStack({chips[2], chips[3]}, 8)}, 8, HorizontalAlignment::leading);
  // The content function refers to locals of this method, so it has to run before the method
  // returns. The card is a temporary whose body() is called at once.
  return TarnGlassCard(
             14, 14,
             [&] {
               return VStack({label(text("What is this about?", "Konu türü")), grid}, 10, HorizontalAlignment::leading);
             })
      .body();
}

View TarnFeedbackSheet::fieldsCard() const {
  // The fields are bound to the state and the sheet keeps no text of its own, so typed text
  // survives a rebuild of the view.
  const std::weak_ptr<TarnFeedbackSheetState> weak = state_;
  using S = TarnFeedbackSheetState;
  const View email = field(
      text("Your Email *", "E-posta Adresiniz *"),
      TextField(text("name@example.com", "adiniz@ornek.com"), bind(weak, &S::email, &S::setEmail)).identifier("email"));
  const View name = field(
      text("Name (optional)", "Adınız (opsiyonel)"),
      TextField(text("Optional", "Opsiyonel"), bind(weak, &S::senderName, &S::setSenderName)).identifier("senderName"));
  const View subject = field(text("Short Title *", "Kısa Başlık *"),
                             TextField(text("Summarize in one line…", "Konuyu tek cümlede özetleyin…"),
                                       bind(weak, &S::subject, &S::setSubject))
                                 .identifier("subject"));
  // The editor takes the plain style, and its surface and border are drawn here. The minimum
  // height gives room for several lines, and the border ignores hits because it lies over the text
  // and would otherwise take the clicks meant for it.
  const View details = field(
      text("Details *", "Detaylar / Fikriniz *"),
      TextEditor(bind(weak, &S::message, &S::setMessage))
          .plainTextFieldStyle()
          .font(ViewFont::system(13))
          .identifier("message")
          .flexibleFrame(std::nullopt, std::nullopt, infinity, detailsMinHeight, std::nullopt, std::nullopt,
                         Alignment::topLeading())
          .padding(6)
          .background(RoundedRectangle(8, TarnGlassTokens::surface1).foreground(TarnGlassTokens::surface1, "surface1"))
          .overlay(RoundedRectangle(8, std::nullopt, TarnGlassTokens::borderSubtle, 1)
                       .foreground(TarnGlassTokens::borderSubtle, "borderSubtle")
                       .allowsHitTesting(false)));
  return TarnGlassCard(14, 14,
                       [&] {
                         return VStack({HStack({email, name}, 10, VerticalAlignment::top), subject, details}, 12,
                                       HorizontalAlignment::leading);
                       })
      .body();
}

View TarnFeedbackSheet::screenshotsCard() const {
  const std::weak_ptr<TarnFeedbackSheetState> weak = state_;
  // The 5 in this heading is plain text. The card counts nothing itself and shows as many tiles as
  // the state holds, so a changed limit means editing both translations here.
  std::vector<View> column{
      HStack({HStack({Symbol("photo.on.rectangle.angled", caption(600)),
                      Text(text("Screenshots (optional, up to 5)", "Ekran Görüntüleri (opsiyonel, en fazla 5)"))},
                     5, VerticalAlignment::center)
                  .font(caption(600))
                  .foreground(white),
              Spacer(),
              glassButton(text("Paste Clipboard", "Panodan Yapıştır"), "doc.on.clipboard",
                          [weak] {
                            if (const auto state = weak.lock()) state->pasteFromClipboard();
                          }),
              glassButton(text("Choose Image…", "Görsel Seç…"), "plus.circle",
                          [weak] {
                            if (const auto state = weak.lock()) state->pickScreenshotsFromDisk();
                          })},
             8, VerticalAlignment::center)};
  // The hint and the strip are added only when there is something to show; an empty view in the
  // column would still cost its 10 points of spacing.
  if (const auto& hint = state_->statusHint())
    column.push_back(Text(*hint)
                         .font(ViewFont::system(caption2Size))
                         .foreground(TarnGlassTokens::textSecondary, "textSecondary")
                         .identifier("statusHint"));
  if (!state_->screenshots().empty()) {
    std::vector<View> tiles;
    for (const TarnFeedbackScreenshot& screenshot : state_->screenshots()) tiles.push_back(screenshotTile(screenshot));
    column.push_back(Scroll(HStack(std::move(tiles), 10, VerticalAlignment::top), true).identifier("screenshotStrip"));
  }
  // The column is moved out of the captured local, so the content function may run just once; a
  // second run would find the column emptied.
  return TarnGlassCard(14, 14, [&] { return VStack(std::move(column), 10, HorizontalAlignment::leading); }).body();
}

View TarnFeedbackSheet::screenshotTile(const TarnFeedbackScreenshot& screenshot) const {
  const std::weak_ptr<TarnFeedbackSheetState> weak = state_;
  std::vector<View> column;
  // The picture is left out when the state has no thumbnail or tilePicture() rejects it. The row
  // with the size and the remove button is added regardless, so such an attachment can still be
  // taken off.
  if (const auto thumbnail = state_->thumbnail(screenshot))
    if (auto picture = tilePicture(*thumbnail))
      column.push_back(
          Image(std::make_shared<const GraphicsImage>(std::move(*picture)), true, ViewNode::ContentMode::fill)
              .frame(pictureWidth, pictureHeight)
              .identifier("thumbnail"));
  // The closure keeps a copy of the id, since the screenshot reference may no longer be valid at
  // the time of the click. An id also goes on naming the same picture after others are removed,
  // where an index would shift.
  const platform::Uuid id = screenshot.id;
  column.push_back(
      HStack({Text(screenshot.formattedSize())
                  .font(caption2Mono())
                  .foreground(TarnGlassTokens::textMuted, "textMuted")
                  .lineLimit(1),
              Spacer(),
              borderless(Symbol("xmark.circle.fill", caption()).foreground(TarnGlassTokens::danger, "danger"),
                         [weak, id] {
                           if (const auto state = weak.lock()) state->removeScreenshot(id);
                         })
                  .accessibilityLabel(text("Remove", "Kaldır"))},
             4, VerticalAlignment::center));
  // The padding comes before the frame and so counts within the tile's width: the content gets
  // tileWidth less 12 points.
  return VStack(std::move(column), 4, HorizontalAlignment::leading)
      .padding(6)
      .frame(tileFrame())
      .background(RoundedRectangle(10, TarnGlassTokens::surface1).foreground(TarnGlassTokens::surface1, "surface1"))
      .identifier("screenshotTile");
}

View TarnFeedbackSheet::errorRow(const std::string& message) const {
  // Scales the colour's own alpha, so an opaque danger colour becomes a fill of 0.22 and the white
  // message stays readable on it.
  const GraphicsColor fill = TarnGlassTokens::danger.withAlpha(TarnGlassTokens::danger.alpha * 0.22);
  return HStack({Symbol("exclamationmark.triangle.fill").foreground(TarnGlassTokens::warning, "warning"),
                 Text(message).font(caption()).foreground(white), Spacer()},
                8, VerticalAlignment::center)
      .padding(10)
      .background(RoundedRectangle(10, fill).foreground(fill, "danger"))
      .identifier("errorRow");
}

View TarnFeedbackSheet::actionRow() const {
  const std::weak_ptr<TarnFeedbackSheetState> weak = state_;
  // Read once, so that the label, the disabled flag and the dimming agree within one build of the
  // row.
  const bool submitting = state_->isSubmitting();
  const ViewFont callout = ViewFont::system(calloutSize, 600);
  const View content =
      (submitting
           ? HStack({Progress(std::nullopt).frame(12, 12), Text(text("Sending…", "Gönderiliyor…")).font(callout)}, 6,
                    VerticalAlignment::center)
           : HStack({Text(text("Send Feedback", "Geri Bildirimi Gönder")).font(callout)}, 6, VerticalAlignment::center))
          .padding(EdgeInsets{7, 14, 7, 14});
  // While a report is being sent the button is disabled, which keeps a second click from
  // submitting again. The opacity below makes that visible; the browser button beside it stays
  // active.
  View send = Button(
                  content,
                  [weak] {
                    if (const auto state = weak.lock()) state->submitFeedback();
                  },
                  prominentStyle(palette_.accentColor()))
                  .disabled(submitting)
                  .identifier("send");
  if (submitting) send = send.opacity(0.6);
  return HStack(
      {glassButton(text("Open in Browser", "Tarayıcıda Aç"), "safari",
                   [weak] {
                     if (const auto state = weak.lock()) state->openInBrowser();
                   }),
       Spacer(),
       Text(footerText()).font(caption2Mono()).foreground(TarnGlassTokens::textMuted, "textMuted").lineLimit(1), send},
      10, VerticalAlignment::center);
}

View TarnFeedbackSheet::receiptCard(const TarnFeedbackReceipt& receipt) const {
  const std::weak_ptr<TarnFeedbackSheetState> weak = state_;
  std::vector<View> references{
      Text(referenceText(receipt, language()))
          .font(ViewFont::system(captionSize, 700, ViewFont::Design::monospaced))
          .foreground(white)
          .padding(EdgeInsets{5, 10, 5, 10})
          .background(
              RoundedRectangle(8, TarnGlassTokens::surface2).foreground(TarnGlassTokens::surface2, "surface2"))};
  // With no attachments the tag is dropped, so a receipt never shows a count of 0.
  if (receipt.attachmentsCount >= 1)
    references.push_back(Text("\U0001F4F7 " + std::to_string(receipt.attachmentsCount))
                             .font(caption())
                             .foreground(TarnGlassTokens::textSecondary, "textSecondary")
                             .identifier("attachmentsCount"));
  // The empty symbol name makes glassButton() build a label of text alone.
  std::vector<View> buttons{glassButton(text("Send Another Note", "Yeni Bildirim Gönder"), "",
                                        [weak] {
                                          if (const auto state = weak.lock()) state->startAnotherNote();
                                        }),
                            Spacer()};
  // A sheet that cannot be closed offers no Done button, just as its header has no close button;
  // writing another note is then the one way on from here.
  if (state_->canClose())
    buttons.push_back(Button(
                          Text(text("Done", "Tamam")).padding(EdgeInsets{4, 12, 4, 12}),
                          [weak] {
                            if (const auto state = weak.lock()) state->close();
                          },
                          prominentStyle(palette_.accentColor()))
                          .identifier("done"));
  // Both rows are moved out of their locals inside the content function, so it may run only once
  // and must do so before this method returns.
  return TarnGlassCard(20, 14,
                       [&] {
                         return VStack(
                             {HStack({Symbol("checkmark.seal.fill", ViewFont::system(22))
                                          .foreground(TarnGlassTokens::success, "success"),
                                      Text(text("Thank you for sharing!", "Zaman ayırıp yazdığınız için teşekkürler!"))
                                          .font(ViewFont::system(headlineSize, 700))
                                          .foreground(white)},
                                     8, VerticalAlignment::center),
                              Text(receipt.message)
                                  .font(ViewFont::system(calloutSize))
                                  .foreground(TarnGlassTokens::textSecondary, "textSecondary"),
                              HStack(std::move(references), 10, VerticalAlignment::center),
                              HStack(std::move(buttons), 8, VerticalAlignment::center).padding(EdgeInsets{4, 0, 0, 0})},
                             12, HorizontalAlignment::leading);
                       })
      .body()
      .identifier("receiptCard");
}

// Cuts the thumbnail to the proportions of the tile's picture area and rounds the corners by
// lowering alpha, leaving the input untouched. An inconsistent image yields nothing, and the tile
// then goes without a picture.
std::optional<GraphicsImage> TarnFeedbackSheet::tilePicture(const GraphicsImage& thumbnail) {
  if (!thumbnail.isConsistent()) return std::nullopt;
  // The largest centred cut of the picture's proportions, as filling the frame and cropping would show.
  const double aspect = pictureWidth / pictureHeight;
  // Doubles keep the fraction of the ratio: as integers, 300 / 200 would give 1 instead of 1.5.
  const double sourceWidth = thumbnail.width, sourceHeight = thumbnail.height;
  uint32_t width = thumbnail.width, height = thumbnail.height;
  // The side that is too long is shortened and the other kept. With an aspect of 1.5, a 300 x 100
  // source has ratio 3 and is cut to 150 x 100, while 100 x 300 becomes 100 x 67. The floor of 1
  // keeps an extremely narrow source from rounding to nothing.
  if (sourceWidth / sourceHeight > aspect)
    width = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(sourceHeight * aspect)));
  else
    height = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(sourceWidth / aspect)));
  // Caps the cut at the source size, which the floor of 1 would exceed if a side were 0. Without
  // the cap the unsigned subtractions below would wrap around.
  width = std::min(width, thumbnail.width);
  height = std::min(height, thumbnail.height);
  // Halving rounds down, so of 7 spare columns 3 are dropped on the left and 4 on the right.
  const uint32_t left = (thumbnail.width - width) / 2, top = (thumbnail.height - height) / 2;
  GraphicsImage cut = GraphicsImage::filled(width, height, 0, 0, 0, 0);
  // Rows are copied one at a time because a source row can be wider than the cut. A pixel takes
  // four bytes.
  for (uint32_t y = 0; y < height; ++y)
    std::copy_n(thumbnail.pixel(left, top + y), static_cast<std::size_t>(width) * 4, cut.pixel(0, y));
  // Corners of 8 points, in pixels of the cut; the edge pixels are covered by the share inside the arc.
  const double radius = 8 * static_cast<double>(width) / pictureWidth;
  // Each pixel centre is compared with the nearest point of the rectangle inset by the radius.
  // Along a straight edge the distance is at most radius - 0.5, so those pixels stay as they are;
  // only near a corner do both axes add up to more.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // std::clamp requires a lower bound no greater than the upper one, so twice the radius has
      // to fit into the cut. That calls for a picture area of at least 16 points each way.
      const double cx = std::clamp(px, radius, static_cast<double>(width) - radius);
      const double cy = std::clamp(py, radius, static_cast<double>(height) - radius);
      const double outside = std::hypot(px - cx, py - cy) - radius;
      // Such a pixel lies fully inside the arc and keeps its alpha unchanged.
      if (outside <= -0.5) continue;
      // Coverage falls from 1 to 0 across one pixel around the arc, with 0.5 for a centre exactly
      // on it. With a radius of 8, pixel (2, 2) lies 5.5 from the arc's centre on both axes, a
      // distance of 7.78; outside is -0.22 and coverage 0.72, so alpha 255 becomes 184. Pixel (0,
      // 0) has outside 2.61 and turns fully transparent.
      const double coverage = std::clamp(0.5 - outside, 0.0, 1.0);
      uint8_t* p = cut.pixel(x, y);
      // Alpha is multiplied, not set, so transparency already in the picture is kept: 128 at half
      // coverage becomes 64. The colour bytes stay as copied.
      p[3] = static_cast<uint8_t>(std::lround(p[3] * coverage));
    }
  return cut;
}

}  // namespace tarn
