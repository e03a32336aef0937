#pragma once
// The small "VM" capsule for a window header: a tinted dot, a drive or memory-chip symbol and the
// summary's compact badge text. A tap runs the host's function or brings the memory application
// forward (starting it when installed). It keeps no state: the host builds a new pill for each summary.
#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnSuiteActionPort.h"
#include "TarnKit/Design/TarnTintedColor.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/System/TarnVirtualMemorySummary.h"

namespace tarn {

class TarnVirtualMemoryHeaderPill {
 public:
  TarnVirtualMemoryHeaderPill(TarnVirtualMemorySummary summary, TarnLanguage language, std::function<void()> onTap,
                              std::shared_ptr<TarnSuiteActionPort> port = TarnSuiteActionPort::live());

  // danger for a "critical" pressure (exact), violet while a pool, virtual disk or RAM disk is active,
  // warning for a "warning" pressure, else cyan.
  TarnTintedColor tint() const;
  std::string symbolName() const;
  // "VM: <badge>" (Turkish "Sanal Bellek: <badge>"), or "VM ON" without a badge text.
  std::string title() const;
  std::string helpText() const;
  // What a tap does, on the main thread.
  void tap() const;

  platform::ui::View body() const;

 private:
  TarnVirtualMemorySummary summary_;
  TarnLanguage language_;
  std::function<void()> onTap_;
  std::shared_ptr<TarnSuiteActionPort> port_;
};

}  // namespace tarn
