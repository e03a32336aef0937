/*
 * Applies a language to a view in two independent steps, locale and layout direction, so a caller
 * can set the locale without mirroring the layout.
 */
#include "TarnKit/Design/TarnLanguageEnvironment.h"

#include <string>

namespace tarn {

using namespace platform::ui;

LayoutDirection tarnLayoutDirection(TarnLanguage language) {
  return language.isRTL() ? LayoutDirection::rightToLeft : LayoutDirection::leftToRight;
}

View tarnLocaleEnvironment(const View& view, TarnLanguage language) {
  return view.locale(std::string(language.rawValue()));
}

View tarnContentLayoutDirection(const View& view, TarnLanguage language) {
  return view.layoutDirection(tarnLayoutDirection(language));
}

}  // namespace tarn
