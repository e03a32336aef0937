#pragma once
// Making a view hierarchy follow an interface language: its locale (the language's code as the identifier) and
// its layout direction (right to left for Arabic, Persian and Hebrew).
#include "Platform/UI/LayoutDirection.h"
#include "Platform/UI/View.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

platform::ui::LayoutDirection tarnLayoutDirection(TarnLanguage language);
platform::ui::View tarnLocaleEnvironment(const platform::ui::View& view, TarnLanguage language);
platform::ui::View tarnContentLayoutDirection(const platform::ui::View& view, TarnLanguage language);

}  // namespace tarn
