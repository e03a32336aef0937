#pragma once
// A window's toolbar as the shell sees it: an identifier and the three settings a window's chrome reads. The
// items themselves are not modelled; whoever installs a toolbar keeps it alive through the window.
#include <string>

namespace platform::shell {

class Toolbar {
 public:
  enum class DisplayMode { automatic, iconAndLabel, iconOnly, labelOnly };

  explicit Toolbar(std::string identifier) : identifier_(std::move(identifier)) {}

  const std::string& identifier() const { return identifier_; }
  bool allowsUserCustomization() const { return allowsUserCustomization_; }
  void setAllowsUserCustomization(bool allows) { allowsUserCustomization_ = allows; }
  bool autosavesConfiguration() const { return autosavesConfiguration_; }
  void setAutosavesConfiguration(bool autosaves) { autosavesConfiguration_ = autosaves; }
  DisplayMode displayMode() const { return displayMode_; }
  void setDisplayMode(DisplayMode mode) { displayMode_ = mode; }

 private:
  std::string identifier_;
  bool allowsUserCustomization_ = false;
  bool autosavesConfiguration_ = false;
  DisplayMode displayMode_ = DisplayMode::automatic;
};

}  // namespace platform::shell
