#pragma once
// One-click commands for three sibling applications — the memory application, the process killer and
// the telemetry application — as a studio bar (header, tinted background) or a compact row. A group of
// chips shows while its application is not the current one and has its tool or an installed copy;
// without any group the strip takes no space. The three headless chips run through the command bus in
// main-queue tasks; the window and overlay chips leave an envelope and wake or start the target. Every
// tap reports one line to onFeedback; the strip keeps no state and shows no progress.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Concurrency/MainTask.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnSuiteActionPort.h"
#include "TarnKit/Design/TarnTintedColor.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/System/QuarnelLiveStatus.h"
#include "TarnKit/System/TarnVirtualMemorySummary.h"

namespace tarn {

class TarnSuiteQuickActionsStrip {
 public:
  struct Chip {
    // 1 to 9, in the order chips stand.
    int number;
    TarnSuiteApp target;
    TarnSuiteCommandKind kind;
    std::string title;
    std::string symbol;
    TarnTintedColor tint;
    bool emphasized;
    std::string helpText;
    // Through the bus and the target's tool; otherwise delivered directly.
    bool headless;
    bool bringToFront;
  };

  TarnSuiteQuickActionsStrip(TarnSuiteApp currentApp, std::optional<TarnVirtualMemorySummary> vmSummary,
                             std::optional<QuarnelLiveStatus> quarnelStatus, TarnLanguage language, bool compact,
                             std::function<void(const std::string&)> onFeedback,
                             std::shared_ptr<TarnSuiteActionPort> port = TarnSuiteActionPort::live());

  // Whether any group shows; asked of the port each time.
  bool isAvailable() const;
  std::vector<Chip> chips() const;
  // What a tap on the chip does. A headless chip returns its task; a direct one is done on return.
  platform::MainTask tap(const Chip& chip) const;

  platform::ui::View body() const;

 private:
  bool groupShown(TarnSuiteApp app) const;
  platform::ui::View actionChip(const Chip& chip) const;
  platform::MainTask trigger(const Chip& chip) const;
  void deliverDirectly(const Chip& chip) const;

  TarnSuiteApp currentApp_;
  std::optional<TarnVirtualMemorySummary> vmSummary_;
  std::optional<QuarnelLiveStatus> quarnelStatus_;
  TarnLanguage language_;
  bool compact_;
  std::function<void(const std::string&)> onFeedback_;
  std::shared_ptr<TarnSuiteActionPort> port_;
};

}  // namespace tarn
