#pragma once
// The glass card of the machine's memory picture: a header of status badges and up to three actions
// (Smart Offload, Thaw, Disk Lab) for the memory application, a physical-RAM gauge and a virtual-area
// gauge, and four tiles (swap, disk pools, virtual APFS disk, RAM disk and frozen apps). Every figure,
// colour and text comes from the summary on each body pass; the actions' availability is asked of the
// port each time. Smart Offload and Thaw run through the command bus in a main-queue task and report
// one line to onFeedback; Disk Lab leaves an envelope and wakes or starts the application, silently.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Concurrency/MainTask.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnSuiteActionPort.h"
#include "TarnKit/Design/TarnSuiteDirectCommand.h"
#include "TarnKit/Design/TarnTintedColor.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/System/TarnVirtualMemorySummary.h"

namespace tarn {

class TarnVirtualMemoryGaugeCard {
 public:
  struct Badge {
    std::string text;
    TarnTintedColor color;
  };
  struct Action {
    enum class Which { smartOffload, thaw, diskLab } which;
    std::string title;
    std::string symbol;
    bool isActive;
  };
  struct Gauge {
    std::string title;
    std::string valueText;
    double fraction;
    TarnTintedColor tint;
  };
  struct Tile {
    std::string label;
    std::string value;
    std::optional<std::string> detail;
    TarnTintedColor tint;
  };

  TarnVirtualMemoryGaugeCard(TarnVirtualMemorySummary summary, TarnLanguage language,
                             platform::GraphicsColor accentColor, TarnSuiteApp sourceApp,
                             std::function<void(const std::string&)> onFeedback,
                             std::shared_ptr<TarnSuiteActionPort> port = TarnSuiteActionPort::live());

  // danger for a "critical" pressure, violet while the memory application's expansion is active, cyan
  // while swap is in use, else success. A "warning" pressure leaves it alone.
  TarnTintedColor statusColor() const;
  // The title, the state, "Norvik Live" while it runs, and the effective capacity when virtual space exists.
  std::vector<Badge> titleBadges() const;
  // Empty when the memory application has neither its tool nor an installed copy.
  std::vector<Action> actions() const;
  Gauge physicalGauge() const;
  Gauge virtualGauge() const;
  std::vector<Tile> tiles() const;

  // The actions. The headless ones return their task; the feedback arrives on the main queue.
  platform::MainTask smartOffload() const;
  platform::MainTask thaw() const;
  TarnSuiteDirectCommand::Outcome openDiskLab() const;

  platform::ui::View body() const;

 private:
  platform::MainTask runHeadless(TarnSuiteCommandKind kind, std::string fallbackEN, std::string fallbackTR) const;
  platform::ui::View headerTitleBadges() const;
  platform::ui::View headerActionButtons(const std::vector<Action>& actions) const;
  static platform::ui::View gaugeBar(const Gauge& gauge);
  static platform::ui::View statPill(const Tile& tile);

  TarnVirtualMemorySummary summary_;
  TarnLanguage language_;
  platform::GraphicsColor accentColor_;
  TarnSuiteApp sourceApp_;
  std::function<void(const std::string&)> onFeedback_;
  std::shared_ptr<TarnSuiteActionPort> port_;
};

}  // namespace tarn
