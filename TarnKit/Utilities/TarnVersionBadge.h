#pragma once
// The passive version capsule: "v" and the short version, with the build in parentheses when asked (the
// version's tag or detailed display, the same in every language), in 10-point semibold monospaced
// textSecondary, on a surface2 capsule with a subtle 1-point border inside its edge.
#include "Platform/UI/View.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace tarn {

class TarnVersionBadge {
 public:
  TarnVersionBadge(TarnAppVersion version, bool showBuild) : version_(std::move(version)), showBuild_(showBuild) {}

  const TarnAppVersion& version() const { return version_; }
  bool showBuild() const { return showBuild_; }
  std::string text() const { return showBuild_ ? version_.detailedDisplay() : version_.tag(); }
  platform::ui::View body() const;

 private:
  TarnAppVersion version_;
  bool showBuild_;
};

}  // namespace tarn
