/*
 * Wraps the caller's closures in one variant value without calling them, so a menu can be
 * described before any label or state is known. The language submenu is assembled from the same
 * item, divider and submenu factories. Its list closure reads the language state afresh at each
 * call and freezes the result into the entries, so check marks and labels change only when the
 * list is asked for again.
 */
#include "TarnKit/Design/TarnMenuElement.h"

#include <memory>

#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {
constexpr std::string_view kCheckMark = "\u2713 ";
}

TarnMenuElement TarnMenuElement::item(Title title, std::string keyEquivalent,
                                      platform::shell::KeyModifierMask modifiers, Flag isEnabled, Flag isHidden,
                                      bool skipWhenEditingText, Action action) {
  return TarnMenuElement(Item{std::move(title), std::move(keyEquivalent), modifiers, std::move(isEnabled),
                              std::move(isHidden), skipWhenEditingText, std::move(action)});
}

TarnMenuElement TarnMenuElement::divider(Flag isHidden) { return TarnMenuElement(Divider{std::move(isHidden)}); }

TarnMenuElement TarnMenuElement::submenu(Title title, Elements items) {
  return TarnMenuElement(Submenu{std::move(title), std::move(items)});
}

TarnMenuElement TarnMenuElement::languageSubmenu(std::function<TarnLanguage()> current,
                                                 std::function<void(TarnLanguage)> onSelect) {
  // Shared by the title, the list and every entry the list makes.
  auto currentLanguage = std::make_shared<std::function<TarnLanguage()>>(std::move(current));
  auto select = std::make_shared<std::function<void(TarnLanguage)>>(std::move(onSelect));
  // The test is on the inner function, since calling an empty std::function throws; without one,
  // the language comes from TarnLanguage::current().
  auto inEffect = [currentLanguage] { return *currentLanguage ? (*currentLanguage)() : TarnLanguage::current(); };

  Title title = [inEffect] { return tarnText("Language", "Dil", inEffect()); };
  Elements items = [inEffect, select] {
    const TarnLanguage language = inEffect();
    const TarnLanguage system = TarnLanguage::systemResolved();
    const bool followsSystem = TarnLanguage::isFollowingSystem();

    std::vector<TarnMenuElement> elements;
    // The two extra places are for the system entry and the divider.
    elements.reserve(TarnLanguage::caseCount + 2);
    // The label is translated into the language in effect, while the name in parentheses belongs
    // to the language the system resolves to.
    const std::string systemTitle = std::string(followsSystem ? kCheckMark : "") +
                                    tarnText("System Language", "Sistem Dili", language) + " (" +
                                    std::string(system.nativeName()) + ")";
    elements.push_back(item([systemTitle] { return systemTitle; }, "", platform::shell::KeyModifierMask::command, {},
                            {}, false,
                            [select] {
                              // The callback passed here holds its own share of select, so the
                              // caller's function stays alive however late it is run.
                              TarnLanguage::applyFollowSystem([select] {
                                // Resolved at the moment of choice, not when the list was built.
                                if (*select) (*select)(TarnLanguage::systemResolved());
                              });
                            }));
    elements.push_back(divider());
    for (const TarnLanguage entry : TarnLanguage::sortedCases()) {
      // While the system is followed, the language in effect may equal an entry too; the first
      // condition keeps the mark on the system entry alone.
      const bool checked = !followsSystem && entry == language;
      const std::string entryTitle = std::string(checked ? kCheckMark : "") + entry.displayName();
      elements.push_back(item([entryTitle] { return entryTitle; }, "", platform::shell::KeyModifierMask::command, {},
                              {}, false,
                              [select, entry] {
                                // The choice is applied before the callback, which gets the chosen
                                // entry itself rather than a language read back.
                                TarnLanguage::setCurrent(entry);
                                if (*select) (*select)(entry);
                              }));
    }
    return elements;
  };
  return submenu(std::move(title), std::move(items));
}

}  // namespace tarn
