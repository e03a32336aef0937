// The "menus" sheet: the main menu the menu controller builds for a sample application, each menu drawn
// with its entries as it opens (labels refreshed, hidden entries left out, disabled ones dimmed, shortcuts
// on the right), in English, Turkish and Arabic (right to left).
#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Shell/Application.h"
#include "Platform/Shell/Menu.h"
#include "Platform/Shell/MenuItem.h"
#include "Platform/Shell/NativeView.h"
#include "Platform/Shell/Window.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewLayout.h"
#include "TarnKit/Design/TarnAppMenuController.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "bench/gallery/GallerySheet.h"

namespace gallery {
namespace {

using platform::shell::KeyModifierMask;
using platform::shell::Menu;
using platform::shell::MenuItem;
using namespace platform::ui;

// A text view being edited: it handles the standard Edit commands, as a real one does.
struct EditingTextView : platform::shell::NativeView {
  EditingTextView() : NativeView(platform::shell::NativeViewKind::textView) {}
  bool respondsToAction(const platform::shell::ShellSelector& action) const override {
    namespace s = platform::shell::selectors;
    return action == s::undo || action == s::redo || action == s::cut || action == s::copy || action == s::paste ||
           action == s::selectAll;
  }
  // Reports the same actions as handled that respondsToAction() accepts, without editing any text,
  // so the two answers cannot drift apart.
  bool performAction(const platform::shell::ShellSelector& action, const std::any&) override {
    return respondsToAction(action);
  }
};

// A window that can be minimised and closed, so that the Window menu's commands find a responder.
struct ClosableWindow : platform::shell::Window {
  // Names just the two window commands; anything else is refused here, and performAction() follows
  // this answer.
  bool respondsToAction(const platform::shell::ShellSelector& action) const override {
    return action == platform::shell::selectors::performMiniaturize ||
           action == platform::shell::selectors::performClose;
  }
  bool performAction(const platform::shell::ShellSelector& action, const std::any&) override {
    return respondsToAction(action);
  }
};

// "⌃⌥⇧⌘Z", the platform's order of the modifier marks.
std::string shortcut(const MenuItem& item) {
  // An entry without a key gets no modifier marks either, even when its mask is set. menuView()
  // uses the empty result to choose a plain spacer.
  if (item.keyEquivalent().empty()) return "";
  const KeyModifierMask mask = item.keyEquivalentModifierMask();
  std::string text;
  if (contains(mask, KeyModifierMask::control)) text += "\u2303";
  if (contains(mask, KeyModifierMask::option)) text += "\u2325";
  if (contains(mask, KeyModifierMask::shift)) text += "\u21e7";
  if (contains(mask, KeyModifierMask::command)) text += "\u2318";
  std::string key = item.keyEquivalent();
  // Works byte by byte; the cast to unsigned char is needed because toupper() has undefined
  // behaviour for negative values other than EOF. The key "s" with control and command becomes
  // "⌃⌘S".
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text + key;
}

// Turns one menu into a column of rows: title, divider, then at most maxRows entries and, if some
// are left over, a line with their number. The direction picks only the arrow glyph here; callers
// apply layoutDirection() to the returned view themselves.
View menuView(Menu& menu, std::size_t maxRows, LayoutDirection direction) {
  // Has to come first, since the title, the hidden and enabled flags and the items are read from
  // the menu as it stands after opening.
  menu.open();
  std::vector<View> rows;
  rows.push_back(Text(menu.title())
                     .font(ViewFont::system(13, 700))
                     .foreground(tarn::TarnGlassTokens::textPrimary, "textPrimary")
                     .padding({4, 10, 4, 10}));
  rows.push_back(Divider());
  // Separators count in both totals, hidden entries in neither. With maxRows 40 and 43 visible
  // entries, 40 are drawn and the last line reads "+ 3 more".
  std::size_t shown = 0, visible = 0;
  for (const auto& item : menu.items()) {
    if (item->isHidden()) continue;
    ++visible;
    // Goes on instead of leaving the loop, so that visible still counts the entries that are not
    // drawn.
    if (shown >= maxRows) continue;
    ++shown;
    if (item->isSeparator()) {
      rows.push_back(Divider().padding({3, 10, 3, 10}));
      continue;
    }
    const auto colour = item->isEnabled() ? tarn::TarnGlassTokens::textPrimary : tarn::TarnGlassTokens::textMuted;
    // Built by push_back: GCC 12 at -O3 warns falsely on a one-element initializer list of views here.
    std::vector<View> line;
    line.push_back(Text(item->title()).font(ViewFont::system(13)).foreground(colour).lineLimit(1));
    const std::string keys = shortcut(*item);
    // The submenu test comes before the shortcut test, so an entry that has both shows only the
    // arrow.
    if (item->hasSubmenu()) {
      line.push_back(Spacer(12));
      // The submenu arrow points along the reading direction.
      line.push_back(Text(direction == LayoutDirection::rightToLeft ? "\u25c2" : "\u25b8")
                         .font(ViewFont::system(12))
                         .foreground(colour));
    } else if (!keys.empty()) {
      line.push_back(Spacer(12));
      line.push_back(Text(keys).font(ViewFont::system(12)).foreground(tarn::TarnGlassTokens::textSecondary));
    } else {
      line.push_back(Spacer());
    }
    rows.push_back(HStack(std::move(line), 4).padding({3, 10, 3, 10}));
  }
  if (visible > shown) {
    rows.push_back(Text("+ " + std::to_string(visible - shown) + " more")
                       .font(ViewFont::system(11))
                       .foreground(tarn::TarnGlassTokens::textMuted)
                       .padding({3, 10, 3, 10}));
  }
  return VStack(std::move(rows), 0, HorizontalAlignment::leading)
      .padding(4)
      .background(RoundedRectangle(8, tarn::TarnGlassTokens::surface2, tarn::TarnGlassTokens::borderSubtle))
      .fixedSize(false, true);
}

// The constructor only stores this function; the work starts when the gallery calls it with a
// folder. It swaps process-wide settings, builds one controller per language, collects the menus
// as cells, puts the settings back and then writes two sheets.
const GallerySheetRegistration registration("menus", [](const std::string& folder) {
  // Fixed surroundings: defaults in memory and English as the system's language, so that the check marks of
  // the language list do not depend on who runs the gallery.
  const auto defaults = platform::UserDefaults::inMemory();
  // Installed before the application and the controllers exist, so that neither is created while
  // the user's own defaults are in place.
  platform::UserDefaults::replaceStandard(defaults);
  platform::PreferredLanguages::replaceSource([] { return std::vector<std::string>{"en-US"}; });
  platform::shell::Application application;
  ClosableWindow window;
  platform::shell::NativeView content;
  // The edited text view becomes first responder and its window the key window before any menu is
  // opened, so that Edit and Window commands have a target when the entries are enabled or dimmed.
  window.makeFirstResponder(content.addSubview(std::make_unique<EditingTextView>()));
  window.makeKeyWindow();

  std::vector<GalleryCell> menus, languageLists;
  // The stored language is set at the start of each round, before that round's controller is
  // built.
  for (const tarn::TarnLanguage language : {tarn::TarnLanguage::en, tarn::TarnLanguage::tr, tarn::TarnLanguage::ar}) {
    // English follows the system; Turkish and Arabic are chosen explicitly.
    defaults->set(tarn::TarnLanguage::defaultsKey,
                  language == tarn::TarnLanguage::en ? std::string("system") : std::string(language.rawValue()));
    const LayoutDirection direction = language.isRTL() ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight;
    // Returns a function instead of a string, so a title is worked out when it is asked for. The
    // pointers can be captured as they are because the callers pass string literals, which live as
    // long as the program.
    auto text = [language](const char* en, const char* tr) {
      return [language, en, tr] { return tarn::tarnText(en, tr, language); };
    };
    // A spread of sample entries: plain shortcuts, a divider, a shortcut with two modifiers and
    // entries with an empty key. Their actions do nothing, as the menus are only drawn.
    std::vector<tarn::TarnMenuElement> file{
        tarn::TarnMenuElement::item(text("New Window", "Yeni Pencere"), "n", KeyModifierMask::command, {}, {}, false,
                                    [] {}),
        tarn::TarnMenuElement::item(text("Open\u2026", "A\u00e7\u2026"), "o", KeyModifierMask::command, {}, {}, false,
                                    [] {}),
        tarn::TarnMenuElement::divider(),
        tarn::TarnMenuElement::item(
            text("Export\u2026", "D\u0131\u015fa Aktar\u2026"), "e", KeyModifierMask::command | KeyModifierMask::shift,
            [] { return false; }, {}, false, [] {}),
        tarn::TarnMenuElement::item(
            text("Hidden", "Gizli"), "", KeyModifierMask::command, {}, [] { return true; }, false, [] {}),
        tarn::TarnMenuElement::item(text("Insert Date", "Tarih Ekle"), "", KeyModifierMask::command, {}, {}, true,
                                    [] {}),
    };
    // Just the duplicate command gets an override, with an empty action; the other fields keep
    // their defaults.
    tarn::TarnEditMenuOverrides overrides;
    overrides.duplicate = [] {};
    // The language submenu is the third element, after the sidebar entry and the divider. The
    // lookup of the language list further down depends on that position. Its getter reports this
    // round's language and its setter ignores the choice.
    std::vector<tarn::TarnCustomMenu> custom{tarn::TarnCustomMenu(
        text("View", "G\u00f6r\u00fcn\u00fcm"),
        {tarn::TarnMenuElement::item(text("Show Sidebar", "Kenar \u00c7ubu\u011funu G\u00f6ster"), "s",
                                     KeyModifierMask::command | KeyModifierMask::control, {}, {}, false, [] {}),
         tarn::TarnMenuElement::divider(),
         tarn::TarnMenuElement::languageSubmenu([language] { return language; }, [](tarn::TarnLanguage) {})})};
    // Lives for one round only, so the menus must be turned into views before the round ends. The
    // language is captured by value in the getter.
    tarn::TarnAppMenuController controller(
        "Lumen", [language] { return language; }, {}, [] {}, file, overrides, custom, "w", KeyModifierMask::command);
    std::string tag(language.rawValue());
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& top : controller.mainMenu()->items()) {
      // Each top-level item is expected to carry a submenu, as the pointer is dereferenced without
      // a test.
      Menu& menu = *top->submenu();
      // Braced values are evaluated from left to right, so the caption takes the title before
      // menuView() opens the menu.
      menus.push_back({tag + " " + menu.title(), menuView(menu, 40, direction).layoutDirection(direction)});
    }
    // Found purely by position: index 3 of the main menu has to be the custom View menu, and index
    // 2 inside it the language submenu. A menu added before it, or an element put ahead of the
    // submenu, means these numbers must change.
    Menu& languages = *controller.mainMenu()->item(3).submenu()->item(2).submenu();
    languageLists.push_back(
        {tag + " " + languages.title() +
             (language == tarn::TarnLanguage::en ? " (following the system)"
                                                 : " (" + std::string(language.englishName()) + " chosen)"),
         menuView(languages, 40, direction).layoutDirection(direction)});
  }
  // The replacements are process-wide, so they are removed once the menus have been read;
  // otherwise sheets written later would still see them.
  platform::PreferredLanguages::replaceSource({});
  platform::UserDefaults::replaceStandard(nullptr);
  // The language lists are as tall as their items: every language and the menu's bottom edge show.
  PangoTextMeasurer measurer(gallery::kGalleryScale);
  // Measured at width 330, the same as the cell width below, with the height left open. The two
  // widths must stay equal, or wrapped lines could make the measured height wrong.
  double listHeight = 0;
  for (const gallery::GalleryCell& list : languageLists)
    listHeight = std::max(listHeight, ViewLayout(measurer).sizeThatFits(list.view, {330.0, std::nullopt}).height);
  // The tallest list sets the height for all three, rounded up with 8 points to spare: 401.3 would
  // become 410. If the first sheet fails, && skips the second.
  return writeViewSheet(folder + "/menus.png", menus, {270, 250}, 6) &&
         writeViewSheet(folder + "/menus-languages.png", languageLists, {330, std::ceil(listHeight) + 8}, 3);
});

}  // namespace
}  // namespace gallery
