#pragma once
// The live showcase's windows: the gallery's views in real windows with real stores, for a person to try on the
// desktop (ViewShowcase) and for the desktop tests. Made while a window host is installed, they open as they are
// shown.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/Window.h"
#include "TarnKit/Design/TarnAppMenuController.h"
#include "TarnKit/Design/TarnDraggableFloatingPanel.h"
#include "TarnKit/Design/TarnFeedbackSheet.h"
#include "TarnKit/Design/TarnUnifiedTitlebarWindowModifier.h"
#include "TarnKit/Design/TarnVersionBadgeButton.h"

namespace showcase {

struct ShowcaseWindows {
  // The feedback sheet: "Paste Clipboard" reads the general pasteboard (the display's clipboard in the program).
  std::unique_ptr<platform::shell::Window> feedback;
  // A window under a unified title bar: the desktop's buttons over its corner, the kit's header bar beside them
  // with the version badge, whose popover shows the version and the logs.
  std::unique_ptr<platform::shell::Window> chrome;
  // A borderless floating panel that follows the pointer when dragged by its background; Escape hides it.
  std::unique_ptr<tarn::TarnDraggableFloatingPanel> floating;

  std::shared_ptr<tarn::TarnFeedbackSheet> feedbackSheet;
  std::shared_ptr<tarn::TarnVersionBadgeButton> versionBadge;
  // The suite's main menu in the interface language (English or Turkish), with the language submenu; the
  // application's main menu while the windows live.
  std::shared_ptr<tarn::TarnAppMenuController> menus;
  std::vector<std::shared_ptr<void>> kept;
  // The chrome window's title bar: its configuration and the metrics its header reads.
  std::shared_ptr<tarn::TarnUnifiedTitlebarWindowModifier> titlebar;

  // Every window, for the program's "all closed" check.
  std::vector<platform::shell::Window*> all() const { return {feedback.get(), chrome.get(), floating.get()}; }
};

// Makes and shows the windows and installs the main menu on the shared application; the logs go to the folder.
ShowcaseWindows openShowcaseWindows(const std::string& logFolder);

}  // namespace showcase
