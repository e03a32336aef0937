#pragma once
// The segmented control that picks an experience mode. It owns no state: the host passes the selected mode and
// the offered modes in and receives clicks through `onSelect`, called inside an ease-in-out 0.18 s animation, also
// for the mode already selected. A selection that is not offered leaves every segment unselected. More than two
// modes use the compact metrics; the segments share the width equally.
#include <functional>
#include <string>
#include <vector>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnExperienceMode.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnExperienceModeSwitcher {
 public:
  using OnSelect = std::function<void(TarnExperienceMode)>;

  // The Ultra segment's own tint, FF7A45, whatever the accent.
  static const platform::GraphicsColor ultraTint;
  static constexpr platform::ui::Animation selectAnimation = platform::ui::Animation::easeInOut(0.18);

  // An empty list of modes stands for easy, pro.
  TarnExperienceModeSwitcher(TarnExperienceMode selection, std::vector<TarnExperienceMode> modes,
                             platform::GraphicsColor accent, TarnLanguage language, OnSelect onSelect);

  TarnExperienceMode selection() const { return selection_; }
  const std::vector<TarnExperienceMode>& modes() const { return modes_; }
  TarnLanguage language() const { return language_; }
  bool isCompact() const { return modes_.size() > 2; }
  std::string helpText() const;
  platform::GraphicsColor tint(TarnExperienceMode mode) const;

  platform::ui::View body() const;

 private:
  platform::ui::View segment(TarnExperienceMode mode) const;

  TarnExperienceMode selection_;
  std::vector<TarnExperienceMode> modes_;
  platform::GraphicsColor accent_;
  TarnLanguage language_;
  OnSelect onSelect_;
};

}  // namespace tarn
