// The "design-views" sheet: the emblem view, brand marks, the mode switcher, sidebar tool headers, the feedback
// button and the language controls, each in English, Turkish and Arabic (right to left), in their states.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/ProposedSize.h"
#include "TarnKit/Design/Emblems/TarnAppEmblem.h"
#include "TarnKit/Design/TarnBrandMark.h"
#include "TarnKit/Design/TarnExperienceModeSwitcher.h"
#include "TarnKit/Design/TarnFeedbackButton.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnLanguageEnvironment.h"
#include "TarnKit/Design/TarnLanguageMenuButton.h"
#include "TarnKit/Design/TarnLanguagePicker.h"
#include "TarnKit/Design/TarnSidebarToolsDisclosureHeader.h"
#include "bench/gallery/GallerySheet.h"

namespace {

using namespace platform::ui;
using platform::GraphicsColor;
using tarn::TarnLanguage;
namespace tokens = tarn::TarnGlassTokens;
using M = tarn::TarnExperienceMode;

// Nothing opens from the sheet.
class NoPageOpener final : public tarn::TarnFeedbackPageOpening {
 public:
  void openFeedbackPage(std::string_view, const tarn::TarnAppVersion&, tarn::TarnFeedbackKind, TarnLanguage,
                        const std::optional<std::string>&) override {}
};

// Limited to one line, so that a long caption cannot grow taller and push its view out of level
// with its neighbours.
View caption(const std::string& text) {
  return Text(text).font(ViewFont::system(9, 500)).foreground(tokens::textMuted).lineLimit(1);
}

// The caption sits under the view. In a row aligned at the bottom, the captions therefore share
// one line and views of different sizes stand on a common level.
View captioned(const std::string& text, const View& view) {
  return VStack({view, caption(text)}, 4, HorizontalAlignment::center);
}

View emblems() {
  using tarn::TarnAppEmblem;
  using tarn::TarnAppIdentity;
  // The captions with "tpl" mark the emblems made with true as the last argument. Those two also
  // get a foreground colour, while the others are drawn without one, so the sheet shows both ways
  // of colouring. The closing spacer takes up the free width and keeps the emblems together at the
  // leading edge.
  return HStack(
      {captioned("24 tpl", TarnAppEmblem(TarnAppIdentity::norvik, 24, true).body().foreground(tokens::accentCyan)),
       captioned("24", TarnAppEmblem(TarnAppIdentity::norvik, 24, false).body()),
       captioned("32", TarnAppEmblem(TarnAppIdentity::strevio, 32, false).body()),
       captioned("48", TarnAppEmblem(TarnAppIdentity::wyvel, 48, false).body()),
       captioned("64 tpl", TarnAppEmblem(TarnAppIdentity::ambrel, 64, true).body().foreground(tokens::warning)),
       Spacer()},
      12, VerticalAlignment::bottom);
}

View brandMarks() {
  using tarn::TarnBrandMark;
  using tarn::TarnBrandMarkStyle;
  // One style is shared by the marks of 17 to 48 points, so they differ by size and, in "40 off",
  // by the third argument. That argument appears in all three forms: absent, false and true.
  const auto app = TarnBrandMarkStyle::app(tarn::TarnAppIdentity::strevio);
  // Gives every mark the same fixed app information, with the first three fields absent, so the
  // "current" mark does not depend on which program draws the sheet.
  const auto notSuite = [] { return tarn::TarnAppInformation{std::nullopt, std::nullopt, std::nullopt, "gallery"}; };
  return VStack(
      {HStack({captioned("17", TarnBrandMark(17, app, std::nullopt, notSuite).body()),
               captioned("18", TarnBrandMark(18, app, std::nullopt, notSuite).body()),
               captioned("32", TarnBrandMark(32, app, std::nullopt, notSuite).body()), Spacer()},
              14, VerticalAlignment::bottom),
       HStack(
           {captioned("48", TarnBrandMark(48, app, std::nullopt, notSuite).body()),
            captioned("40 off", TarnBrandMark(40, app, false, notSuite).body()),
            captioned("suite", TarnBrandMark(40, TarnBrandMarkStyle::veyraSuite(), true, notSuite).body()),
            captioned("current", TarnBrandMark(28, TarnBrandMarkStyle::currentApp(), true, notSuite).body()), Spacer()},
           14, VerticalAlignment::bottom)},
      10, HorizontalAlignment::leading);
}

View switchers(TarnLanguage language) {
  // The switcher needs a handler, but nobody clicks in a picture, so it ignores the chosen mode.
  const auto noop = [](M) {};
  return VStack(
             {tarn::TarnExperienceModeSwitcher(M::easy, M::twoTier(), tokens::accentViolet, language, noop).body(),
              tarn::TarnExperienceModeSwitcher(M::pro, M::threeTier(), tokens::accentCyan, language, noop).body(),
              tarn::TarnExperienceModeSwitcher(M::ultra, M::threeTier(), tokens::accentViolet, language, noop).body(),
              // Not offered: nothing selected.
              tarn::TarnExperienceModeSwitcher(M::ultra, {}, tokens::accentViolet, language, noop).body()},
             8, HorizontalAlignment::leading)
      .frame(FrameSpec{.width = 300,
                       .height = {},
                       .minWidth = {},
                       .idealWidth = {},
                       .maxWidth = {},
                       .minHeight = {},
                       .idealHeight = {},
                       .maxHeight = {},
                       .alignment = Alignment::topLeading()});
}

// The titles arrive already translated, since the header takes plain text. The last two headers
// share a title and differ in the badge, an empty string against no value at all, so the two cases
// can be compared directly. Only the second header is passed true.
View headers(const std::string& tools, const std::string& exportTitle, const std::string& ai) {
  using tarn::TarnSidebarToolsDisclosureHeader;
  return VStack({TarnSidebarToolsDisclosureHeader(tools, false, "3", tokens::accentCyan, [] {}).body(),
                 TarnSidebarToolsDisclosureHeader(exportTitle, true, "9", tokens::accentViolet, [] {}).body(),
                 TarnSidebarToolsDisclosureHeader(ai, false, "", tokens::textSecondary, [] {}).body(),
                 TarnSidebarToolsDisclosureHeader(ai, false, std::nullopt, tokens::warning, [] {}).body()},
                2, HorizontalAlignment::leading)
      .background(RoundedRectangle(10, tokens::surface1));
}

View feedback(TarnLanguage language) {
  // Both buttons share this opener, which does nothing, so making or drawing them cannot open a
  // page.
  const auto opener = std::make_shared<NoPageOpener>();
  const tarn::TarnAppVersion version{"2.4.1", "241"};
  return HStack({tarn::TarnFeedbackButton("Strevio", version, tarn::TarnFeedbackKind::bug, language,
                                          tarn::TarnFeedbackButtonStyle::compactIcon, std::nullopt, opener)
                     .body(),
                 tarn::TarnFeedbackButton("Strevio", version, tarn::TarnFeedbackKind::feature, language,
                                          tarn::TarnFeedbackButtonStyle::labeledPill, std::nullopt, opener)
                     .body(),
                 Spacer()},
                10, VerticalAlignment::center);
}

// The language list as its menu would show it: the first entries, then the marked one when it comes later.
View openList(const std::vector<MenuItem>& items) {
  // An entry can show its mark as a flag or as a symbol, depending on the mark style asked of
  // menuItems(). Testing both keeps the list working if the caller changes that style.
  const auto isMarked = [](const MenuItem& item) { return item.checked || item.symbolName == "checkmark"; };
  const auto row = [&](const MenuItem& item) {
    // The check mark is always laid out and only made transparent on unmarked rows. Leaving it out
    // would shift those titles out of line with the marked one.
    return HStack({Symbol("checkmark", ViewFont::system(9, 700)).opacity(isMarked(item) ? 1 : 0),
                   Text(item.title).font(ViewFont::system(11)).lineLimit(1), Spacer()},
                  6)
        .foreground(tokens::textPrimary);
  };
  std::vector<View> rows;
  // Dividers count towards these five rows. With the marked entry at index 7, the list shows
  // entries 0 to 4, the dots and entry 7, seven rows in all. With the mark at index 2 it shows
  // just the first five, without dots.
  constexpr std::size_t kShown = 5;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    if (i < kShown) {
      rows.push_back(item.isDivider ? Divider().foreground(tokens::borderSubtle) : row(item));
    } else if (isMarked(item)) {
      // The dots stand for the entries left out. The inset of 15 matches the check mark's size of
      // 9 plus the gap of 6 in a row, which places the dots about where the titles start.
      rows.push_back(Text("…")
                         .font(ViewFont::system(11))
                         .foreground(tokens::textMuted)
                         .padding(platform::EdgeInsets{0, 15, 0, 0}));
      rows.push_back(row(item));
    }
  }
  // The padding is applied before the background and the border, so both enclose the 8 points
  // around the rows.
  return VStack(rows, 3, HorizontalAlignment::leading)
      .padding(8)
      .background(RoundedRectangle(8, GraphicsColor::rgb(0.08, 0.08, 0.12, 0.92)))
      .overlay(RoundedRectangle(8, std::nullopt, tokens::borderSubtle, 1))
      .maxWidth(230);
}

View languageControls(TarnLanguage language, const std::shared_ptr<platform::UserDefaults>& defaults) {
  // Following the system while the first two are made, then an explicit choice.
  defaults->set(TarnLanguage::defaultsKey, std::string("system"));
  const tarn::TarnLanguagePicker titled(std::nullopt, language, true, {});
  const tarn::TarnLanguageMenuButton following(language, {});
  // This must stay between the two pairs of controls. The bodies are all taken after this write,
  // so the pairs can differ only through what each control took in when it was made.
  defaults->set(TarnLanguage::defaultsKey, std::string(language.rawValue()));
  const tarn::TarnLanguagePicker untitled(std::nullopt, language, false, {});
  const tarn::TarnLanguageMenuButton chosen(language, {});
  // The open list comes from the state of the button with the explicit choice, so the sheet's
  // language is the entry to look for as marked. The marks are asked for as symbols, which is the
  // second case isMarked accepts in openList().
  return VStack(
      {titled.body(), untitled.body(), HStack({following.body(), chosen.body(), Spacer()}, 10),
       openList(chosen.state()->menuItems(language, {}, tarn::TarnLanguagePickerState::Mark::checkmarkSymbol))},
      8, HorizontalAlignment::leading);
}

// Gives the view its locale and reading direction, then lets the frame grow without limit, so the
// content sits in a corner of the cell and is not centred in it. The fields left empty set no
// constraint.
View column(TarnLanguage language, const View& view) {
  return tarn::tarnContentLayoutDirection(tarn::tarnLocaleEnvironment(view, language), language)
      .frame(FrameSpec{.width = {},
                       .height = {},
                       .minWidth = {},
                       .idealWidth = {},
                       .maxWidth = ProposedSize::infinity,
                       .minHeight = {},
                       .idealHeight = {},
                       .maxHeight = ProposedSize::infinity,
                       .alignment = Alignment::topLeading()});
}

const gallery::GallerySheetRegistration registration("design-views", [](const std::string& folder) {
  // The language controls read and write the stored choice. Defaults held in memory and a fixed
  // list of preferred languages keep the user's own settings untouched and give the same picture
  // on every machine.
  const auto defaults = platform::UserDefaults::inMemory();
  platform::UserDefaults::replaceStandard(defaults);
  platform::PreferredLanguages::replaceSource([] { return std::vector<std::string>{"en-US"}; });
  struct Language {
    TarnLanguage language;
    std::string name, tools, exportTitle, ai;
  };
  const std::vector<Language> languages = {{TarnLanguage::en, "English", "TOOLS", "EXPORT", "AI ASSIST"},
                                           {TarnLanguage::tr, "Türkçe", "ARAÇLAR", "DIŞA AKTAR", "YZ YARDIMI"},
                                           {TarnLanguage::ar, "العربية", "الأدوات", "تصدير", "مساعد الذكاء"}};
  std::vector<gallery::GalleryCell> cells;
  // Adds one cell per language in the order of the list, so six calls give 18 cells. The builder
  // is a generic parameter because each lambda has its own type; it runs at once, which makes the
  // references it captures valid.
  const auto row = [&](const std::string& title, const auto& make) {
    for (const Language& l : languages) cells.push_back({title + " · " + l.name, column(l.language, make(l))});
  };
  row("Emblem view", [](const Language&) { return emblems(); });
  row("Brand mark", [](const Language&) { return brandMarks(); });
  row("Mode switcher", [](const Language& l) { return switchers(l.language); });
  row("Sidebar tools headers", [](const Language& l) { return headers(l.tools, l.exportTitle, l.ai); });
  row("Feedback: chip and pill", [](const Language& l) { return feedback(l.language); });
  // The only builder that needs the defaults, since it rewrites the stored choice. All cells are
  // built before the sheet is written, so after this row the stored choice is the Arabic one, and
  // code that read it during drawing would see that for every cell.
  row("Language picker, menu buttons, list", [&](const Language& l) { return languageControls(l.language, defaults); });
  const bool written = gallery::writeViewSheet(folder + "/design-views.png", cells, {330, 200}, 3);
  // The replacements are withdrawn only after the sheet has been written, because drawing may
  // still consult them. Leaving them in place would carry these settings over into sheets drawn
  // later in the same run.
  platform::PreferredLanguages::replaceSource({});
  platform::UserDefaults::replaceStandard(nullptr);
  return written;
});

}  // namespace
