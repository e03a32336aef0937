// Writes the view sheets: `ViewGallery [folder [sheet]]` (default: the working folder) writes view-sample.png, a
// sample tree of glass controls in English, Turkish and Arabic (right to left), components.png, the glass components in
// the three languages, and palettes.png, every product palette with its ground gradient, accent, atmosphere colours and
// composed atmosphere.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/GraphicsGradient.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewRenderer.h"
#include "TarnKit/Design/TarnAtmosphereComposer.h"
#include "TarnKit/Design/TarnExperienceMode.h"
#include "TarnKit/Design/TarnFlowLayout.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassCard.h"
#include "TarnKit/Design/TarnGlassInputField.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnPrimaryButtonStyle.h"
#include "TarnKit/Design/TarnProductPalette.h"
#include "TarnKit/Design/TarnRetinaGradientFactory.h"
#include "TarnKit/Design/TarnToastBanner.h"
#include "bench/gallery/GallerySheet.h"

namespace {

using gallery::drawAtmosphere;
using gallery::writeFile;
using platform::GraphicsColor;
using platform::GraphicsContext;
using platform::Rect;
using platform::Size;
using namespace platform::ui;
namespace tokens = tarn::TarnGlassTokens;

// Used as a maximum width, so that segments and card bodies stretch to the width they are offered.
// Without it the two or three segments of a mode row would hug their titles and not share the row
// evenly.
constexpr double kInfinity = ProposedSize::infinity;

// One button of a mode row, with an empty action because the gallery is a still picture. The
// selected state changes three things together: white foreground, bold title (700 against 500) and
// a tinted background. An unselected segment keeps the same rectangle with alpha 0, so its
// geometry matches that of a selected one. In compact form the title is 10.5 points instead of
// 11.5 and the gap 3.5 instead of 5.
View segment(tarn::TarnExperienceMode mode, bool selected, bool compact, const std::string& title, GraphicsColor accent) {
  // The ultra mode has its own orange and ignores the accent passed in. The tint reaches the
  // picture only through the selected background, where it is drawn at 0.38 alpha.
  const GraphicsColor tint = mode == tarn::TarnExperienceMode::ultra ? tarn::tarnHexColor(0xFF7A45) : accent;
  const GraphicsColor foreground = selected ? GraphicsColor::rgb(1, 1, 1) : tokens::textSecondary;
  return Button(HStack({Symbol(std::string(mode.symbolName()), ViewFont::system(compact ? 9.5 : 10, 600))
                            .foreground(foreground),
                        Text(title)
                            .font(ViewFont::system(compact ? 10.5 : 11.5, selected ? 700 : 500))
                            .foreground(foreground)
                            .lineLimit(1)
                            .minimumScaleFactor(0.85)},
                       compact ? 3.5 : 5)
                    .maxWidth(kInfinity)
                    .padding(platform::EdgeInsets{6, 0, 6, 0})
                    .background(RoundedRectangle(7, selected ? tint.withAlpha(0.38) : GraphicsColor::rgb(0, 0, 0, 0))),
                [] {})
      .identifier(std::string(mode.rawValue()));
}

// Builds the segments in the order of modes and pairs titles with them by index. A mode beyond the
// end of titles takes its own title in the given language, so an empty list means built-in titles
// throughout, as in the English and Turkish samples. The Arabic sample hands over three titles,
// and a row with only two modes reads just the first two.
View modeRow(tarn::TarnLanguage language, const std::vector<std::string>& titles, tarn::TarnExperienceMode selection,
             const std::vector<tarn::TarnExperienceMode>& modes) {
  std::vector<View> segments;
  // Three or more modes share the same width that two would have, so they get the smaller fonts
  // and spacing.
  const bool compact = modes.size() > 2;
  // Selection is compared by value. If selection is not among modes, no segment is highlighted.
  for (std::size_t i = 0; i < modes.size(); ++i)
    segments.push_back(segment(modes[i], modes[i] == selection, compact,
                               i < titles.size() ? titles[i] : modes[i].title(language), tokens::accentViolet));
  return HStack(segments, 3)
      .padding(3)
      .background(RoundedRectangle(9, GraphicsColor::rgb(1, 1, 1, 0.07)))
      .overlay(RoundedRectangle(9, std::nullopt, tokens::borderSubtle, 1));
}

// A section heading with a disclosure chevron, which points down when expanded. The badge stands
// for content that is folded away, so it appears only on a collapsed header with a non-empty
// badge: header("TOOLS", false, "3") shows the 3, while header("EXPORT", true, "9") drops the 9.
View header(const std::string& title, bool expanded, const std::string& badge) {
  // The chevron sits in a fixed frame 12 wide, so the title starts at the same place for both
  // symbols although their glyphs differ in width. The Spacer comes last here so that a badge
  // appended below is pushed to the far end of the row.
  std::vector<View> items = {
      Symbol(expanded ? "chevron.down" : "chevron.right", ViewFont::system(9, 700))
          .foreground(tokens::accentCyan)
          .frame(FrameSpec{12, std::nullopt, {}, {}, {}, {}, {}, {}, {}}),
      Text(title).font(ViewFont::system(9.5, 700, ViewFont::Design::monospaced)).foreground(tokens::accentCyan).lineLimit(1),
      Spacer()};
  // The badge must be appended after the Spacer; placed earlier in items it would sit next to the
  // title.
  if (!expanded && !badge.empty())
    items.push_back(Text(badge)
                        .font(ViewFont::system(9.5, 700, ViewFont::Design::monospaced))
                        .foreground(tokens::textMuted)
                        .padding(platform::EdgeInsets{1.5, 5.5, 1.5, 5.5})
                        .background(Capsule(GraphicsColor::rgb(1, 1, 1, 0.07))));
  return HStack(items, 6).padding(platform::EdgeInsets{4, 10, 4, 10});
}

// The order of modifiers matters: padding comes first so that the surface and its outline enclose
// the 12 points around the content, and the shadow comes last so that it applies to the finished
// card.
View card(const View& content) {
  return content.padding(12)
      .background(RoundedRectangle(14, tokens::surface2))
      .overlay(RoundedRectangle(14, std::nullopt, tokens::borderSubtle, 1))
      .shadow({GraphicsColor::rgb(0, 0, 0, 0.45), 10, 0, 6});
}

// Only the first mode row follows selection. The second shows the three-tier row with ultra
// selected in every language, so one card covers both row sizes and the orange tint. Both rows
// draw on the same titles list, which is why it may be longer than the first row needs.
View sample(tarn::TarnLanguage language, const std::vector<std::string>& titles, const std::string& heading,
            tarn::TarnExperienceMode selection) {
  using M = tarn::TarnExperienceMode;
  return card(VStack({Text(heading).font(ViewFont::system(13, 700)).foreground(tokens::textPrimary),
                      modeRow(language, titles, selection, M::twoTier()),
                      modeRow(language, titles, M::ultra, M::threeTier()),
                      header("TOOLS", false, "3"), header("EXPORT", true, "9"), Divider(),
                      HStack({Symbol("checkmark.circle.fill", ViewFont::system(12)).foreground(tokens::success),
                              Symbol("exclamationmark.triangle.fill", ViewFont::system(12)).foreground(tokens::warning),
                              Symbol("sparkles", ViewFont::system(12)).foreground(tokens::accentViolet),
                              Symbol("globe", ViewFont::system(12)).foreground(tokens::accentCyan),
                              Symbol("bubble.left.and.exclamationmark.bubble.right", ViewFont::system(12)),
                              Symbol("flame.fill", ViewFont::system(12)).foreground(tarn::tarnHexColor(0xFF7A45)),
                              Symbol("leaf.fill", ViewFont::system(12)).foreground(tokens::success), Spacer()},
                             8)},
                     10, HorizontalAlignment::leading)
                  .maxWidth(kInfinity, Alignment::topLeading()));
}

// Shows inputs and feedback in fixed states: a filled text field, a filled secure field, an empty
// field with its placeholder, a progress of 62 percent, a progress without a value, and an error
// line. The bindings have no setter, as nothing is typed here. The error is limited to one line.
View states(const std::string& name, const std::string& password, const std::string& error) {
  // The field getters run when the view is laid out or drawn, after this function has returned and
  // the caller's temporary strings are gone. They therefore hold their own copies and not
  // references to the parameters.
  const std::string nameCopy = name, passwordCopy = password;
  return card(VStack({TextField("Name", {[nameCopy] { return nameCopy; }, nullptr}).font(ViewFont::system(12)).foreground(tokens::textPrimary),
                      SecureField("Password", {[passwordCopy] { return passwordCopy; }, nullptr}).font(ViewFont::system(12)).foreground(tokens::textPrimary),
                      TextField("Empty shows the placeholder", {nullptr, nullptr}).font(ViewFont::system(12)).foreground(tokens::textPrimary),
                      Progress(0.62).foreground(tokens::accentViolet),
                      Progress(std::nullopt).foreground(tokens::accentCyan),
                      HStack({Symbol("exclamationmark.triangle.fill", ViewFont::system(12)).foreground(tokens::danger),
                              Text(error).font(ViewFont::system(11, 600)).foreground(tokens::danger).lineLimit(1), Spacer()},
                             6)
                          .padding(8)
                          .background(RoundedRectangle(8, tokens::danger.withAlpha(0.12)))},
                     10, HorizontalAlignment::leading)
                  .maxWidth(kInfinity, Alignment::topLeading()));
}

// The glass components in one language: card, both button styles (pressed and active), the flow layout,
// both toasts, the input field and a wrapped paragraph.
View components(const std::string& card, const std::string& send, const std::string& logs,
                const std::vector<std::string>& chips, const std::string& saved, const std::string& failed,
                const std::string& paragraph) {
  // A chip is active when its text equals the first one's, so with "Local", "Cloud", "Hybrid",
  // "Off" only "Local" is. The comparison is by text, so a repeat of the first label would be
  // active too. An empty list skips the loop, and front() is not called on it.
  std::vector<View> chipViews;
  for (const std::string& chip : chips)
    chipViews.push_back(tarn::TarnGlassButtonStyle(chip == chips.front()).makeBody(Text(chip), false));
  // Static because the input field's getter and setter outlive this call and use it without a
  // capture. The value is shared by the components of all three languages, which therefore show
  // the same 25.
  static std::string budget = "25";
  // The content closure captures the parameters and chipViews by reference, so it has to run
  // before this function returns; body() is called on the card in the same expression. Within this
  // function the name card means the string parameter, which hides the card() function above.
  return VStack({tarn::TarnGlassCard(14, 14, [&] {
                   return VStack({HStack({Text(card).font(ViewFont::system(13, 600)), Spacer(),
                                          Symbol("chevron.right", ViewFont::system(12))}),
                                  Text(paragraph).font(ViewFont::system(11)).foreground(
                                      GraphicsColor::rgb(1, 1, 1, 0.7)),
                                  HStack({tarn::TarnPrimaryButtonStyle().makeBody(Text(send), false),
                                          tarn::TarnPrimaryButtonStyle().makeBody(Text(send), true),
                                          tarn::TarnGlassButtonStyle(false).makeBody(Text(logs), true)},
                                         8),
                                  tarn::TarnFlowLayout(6, 6)(chipViews),
                                  tarn::tarnGlassInputField(
                                      TextField("", {[] { return budget; }, [](const std::string& v) { budget = v; }}),
                                      7, 10, 6)},
                                 10, HorizontalAlignment::leading)
                       .maxWidth(272, {HorizontalAlignment::leading});
                 }).body(),
                 tarn::TarnToastBanner(saved, false).body(), tarn::TarnToastBanner(failed, true).body()},
                14);
}

}  // namespace

// Draws the three built-in sheets in turn, then the registered ones. The first sheet that cannot
// be written ends the program with status 1, and files written before it stay in the folder. Each
// built-in sheet has its own block, so its bitmap and measurer are released before the next one is
// made.
int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  // Pixels per layout point. Sizes and positions below are in points and must be multiplied by
  // this wherever they reach the bitmap directly, as in the context's size and the translations.
  constexpr double kScale = 2;

  // The sample tree: three languages side by side over the violet atmosphere.
  {
    // Three columns of 300 with four gutters of 20 make 980 points, and the height is 540, so the
    // bitmap is 1960 by 1080 pixels.
    const Size sheet{3 * 300 + 4 * 20, 300 + 240};
    platform::CairoGraphicsContext context(static_cast<int>(sheet.width * kScale), static_cast<int>(sheet.height * kScale));
    // The atmosphere is drawn in points, so the context is scaled just for that call.
    context.scale(kScale, kScale);
    drawAtmosphere(context, sheet, tarn::TarnProductPalette::deepViolet, tarn::TarnBackgroundAtmosphere::sidebarBloom, 0);
    // Takes the scale back (2 times 0.5 is exactly 1). The renderer below is given kScale itself
    // and the translations are already in pixels, so leaving the scale in place would apply it
    // twice.
    context.scale(1 / kScale, 1 / kScale);
    PangoTextMeasurer measurer(kScale);
    // Only the Arabic sample brings its own titles. Its direction is set on the outside of the
    // card, so that the whole tree is mirrored and not just the text.
    const View samples[] = {
        sample(tarn::TarnLanguage::en, {}, "Experience mode", tarn::TarnExperienceMode::pro),
        sample(tarn::TarnLanguage::tr, {}, "Deneyim modu", tarn::TarnExperienceMode::easy),
        sample(tarn::TarnLanguage::ar, {"سهل", "احترافي", "فائق"}, "وضع التجربة", tarn::TarnExperienceMode::pro)
            .layoutDirection(LayoutDirection::rightToLeft),
    };
    // Lays out and draws one column at a time. Columns start at 20, 340 and 660 points, which is
    // 40, 680 and 1320 pixels. Saving and restoring the state around each one keeps the
    // translations from adding up.
    for (int i = 0; i < 3; ++i) {
      const LayoutNode root = ViewLayout(measurer).layout(samples[i], {300, 260});
      context.saveState();
      context.translate((20 + i * 320) * kScale, 20 * kScale);
      ViewRenderer(kScale).render(root, context);
      context.restoreState();
    }
    // The second row of the same sheet: input and error states, with text in the three languages.
    const View stateSamples[] = {
        states("Ada Lovelace", "hunter2", "The server could not be reached."),
        states("Ayşe Yılmaz", "parola", "Sunucuya ulaşılamadı."),
        states("ليلى", "كلمة", "تعذر الوصول إلى الخادم.").layoutDirection(LayoutDirection::rightToLeft),
    };
    // This row begins at 300 points: the first row ends at 20 + 260 = 280, which leaves a gap of
    // 20, and this one ends at 300 + 220 = 520, which leaves 20 below it on the 540 sheet. A
    // change to either layout height has to be matched in the offset and in the sheet's height.
    for (int i = 0; i < 3; ++i) {
      const LayoutNode root = ViewLayout(measurer).layout(stateSamples[i], {300, 220});
      context.saveState();
      context.translate((20 + i * 320) * kScale, 300 * kScale);
      ViewRenderer(kScale).render(root, context);
      context.restoreState();
    }
    if (!writeFile(folder + "/view-sample.png", context.pngBytes())) return 1;
  }

  // The glass components in English, Turkish and Arabic.
  {
    // The same column grid as the first sheet. The height is 20 above, 380 for the components and
    // 20 below.
    const Size sheet{3 * 300 + 4 * 20, 420};
    platform::CairoGraphicsContext context(static_cast<int>(sheet.width * kScale), static_cast<int>(sheet.height * kScale));
    context.scale(kScale, kScale);
    drawAtmosphere(context, sheet, tarn::TarnProductPalette::deepViolet, tarn::TarnBackgroundAtmosphere::sidebarBloom, 0);
    context.scale(1 / kScale, 1 / kScale);
    PangoTextMeasurer measurer(kScale);
    const View samples[] = {
        components("Settings", "Send", "Logs", {"Local", "Cloud", "Hybrid", "Off"}, "Settings saved",
                   "Could not save", "Long explanations wrap onto further lines inside the card instead of being cut."),
        components("Ayarlar", "Gönder", "Günlükler", {"Yerel", "Bulut", "Karma", "Kapalı"}, "Ayarlar kaydedildi",
                   "Kaydedilemedi", "Uzun açıklamalar kesilmek yerine kartın içinde sonraki satırlara geçer."),
        components("الإعدادات", "إرسال", "السجلات", {"محلي", "سحابي", "هجين", "إيقاف"}, "تم حفظ الإعدادات",
                   "تعذر الحفظ", "تلتف الشروح الطويلة إلى أسطر أخرى داخل البطاقة بدلاً من قطعها.")
            .layoutDirection(LayoutDirection::rightToLeft),
    };
    // Same placement as on the first sheet, with one row only. The scale was taken back above, so
    // the offsets are again in pixels.
    for (int i = 0; i < 3; ++i) {
      const LayoutNode root = ViewLayout(measurer).layout(samples[i], {300, 380});
      context.saveState();
      context.translate((20 + i * 320) * kScale, 20 * kScale);
      ViewRenderer(kScale).render(root, context);
      context.restoreState();
    }
    if (!writeFile(folder + "/components.png", context.pngBytes())) return 1;
  }

  // The palettes: one row each with the ground gradient, the accent, the five atmosphere colours and the
  // composed default atmosphere.
  {
    const auto& palettes = tarn::TarnProductPalette::allCases();
    constexpr double kRow = 110, kWidth = 900;
    // One row of 110 points for each palette plus 10 above the first and 10 below the last; four
    // palettes would give 460. The sheet therefore grows with allCases() and needs no edit when a
    // palette is added.
    const Size sheet{kWidth, kRow * palettes.size() + 20};
    platform::CairoGraphicsContext context(static_cast<int>(sheet.width * kScale), static_cast<int>(sheet.height * kScale));
    // An even dark ground instead of an atmosphere, so that neighbouring palettes are compared on
    // the same colour. The context is not scaled on this sheet, as nothing is drawn on it in
    // points outside the renderer.
    context.fillAll(GraphicsColor::rgb(0.08, 0.08, 0.1));
    PangoTextMeasurer measurer(kScale);
    for (std::size_t i = 0; i < palettes.size(); ++i) {
      const auto palette = palettes[i];
      const auto stops = palette.groundStops();
      const auto a = palette.atmospherePalette();
      std::vector<View> swatches;
      // The pairs fix both the order and the captions of the swatches. The temporary vector lives
      // until the loop ends, so binding colour and name by reference is valid in the body.
      for (const auto& [colour, name] : std::vector<std::pair<GraphicsColor, const char*>>{
               {palette.accentColor(), "accent"}, {a.abyss(), "abyss"}, {a.shadow(), "shadow"},
               {a.secondaryBloom(), "2nd"}, {a.primaryBloom(), "1st"}, {a.ambientLift(), "lift"}})
        swatches.push_back(VStack({RoundedRectangle(6, colour, tokens::borderSubtle).frame(44, 44),
                                   Text(name).font(ViewFont::system(9)).foreground(tokens::textSecondary)},
                                  3));
      // Used twice in the row: its name is the caption below the palette's name, and its
      // composition fills the canvas at the end.
      const auto atmosphere = palette.defaultAtmosphere();
      const View row = HStack(
          {VStack({Text(std::string(palette.rawValue())).font(ViewFont::system(12, 700)),
                   Text(std::string(atmosphere.rawValue())).font(ViewFont::system(10)).foreground(tokens::textMuted)},
                  4, HorizontalAlignment::leading)
               .frame(FrameSpec{130, std::nullopt, {}, {}, {}, {}, {}, {}, Alignment::leading()}),
           Canvas([stops](GraphicsContext& g, Size size) {
             // The three ground stops run diagonally from the top left corner to the bottom right,
             // with the middle colour at half way. The closure owns a copy of stops because it
             // runs at render time and not while the row is being built.
             platform::GraphicsGradient ground;
             ground.stops = {{0, stops.topLeft}, {0.5, stops.middle}, {1, stops.bottomRight}};
             g.drawLinearGradient(ground, {0, 0}, {size.width, size.height});
           }).frame(150, 90),
           HStack(swatches, 8),
           Canvas([palette, atmosphere](GraphicsContext& g, Size size) { drawAtmosphere(g, size, palette, atmosphere, 0); })
               .frame(160, 90)},
          16);
      // The canvases are 90 high, and the padding of 10 above and below brings the row to exactly
      // kRow. A taller canvas needs a larger kRow, or rows would run into each other.
      const LayoutNode root = ViewLayout(measurer).layout(row.padding(10), {kWidth, kRow});
      context.saveState();
      // Rows follow each other by kRow after the margin of 10. The row at index 2 starts at 10 +
      // 220 = 230 points, which is 460 pixels.
      context.translate(0, (10 + kRow * static_cast<double>(i)) * kScale);
      ViewRenderer(kScale).render(root, context);
      context.restoreState();
    }
    if (!writeFile(folder + "/palettes.png", context.pngBytes())) return 1;
  }
  // The sheets of the view areas, each from its own file under bench/gallery; a second argument writes only the
  // sheet of that name.
  std::string written = "view-sample.png, components.png, palettes.png";
  // Runs the writers that the gallery files registered. The three sheets above have been written
  // by this point whatever the second argument is; the argument filters only this loop, by exact
  // name.
  for (const auto& [name, writer] : gallery::gallerySheets()) {
    if (argc > 2 && name != argv[2]) continue;
    // A writer reports failure by returning false. The name of its sheet goes to the error stream
    // and the sheets after it are not attempted.
    if (!writer(folder)) {
      std::fprintf(stderr, "could not write the sheet %s in %s\n", name.c_str(), folder.c_str());
      return 1;
    }
    written += ", " + name + ".png";
  }
  std::printf("wrote %s in %s\n", written.c_str(), folder.c_str());
  return 0;
}
