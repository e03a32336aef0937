#pragma once
// The banner of one offload run of the memory application: a header (spinner or check seal, step badge,
// phase title, byte figures, percent, Cancel or dismiss), a progress bar, the run's detail line and, in
// the full form, four step pills. It keeps no state and does no work: the host passes each new record
// and decides what Cancel and dismiss do.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnTintedColor.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/System/NorvikOffloadLiveProgress.h"

namespace tarn {

class TarnOffloadProgressBanner {
 public:
  enum class StepState { done, doneAndActive, active, pending };
  struct Step {
    int index;
    std::string title;
    StepState state;
  };
  // The sizes of a form.
  struct Metrics {
    double stackSpacing, horizontalPadding, verticalPadding, cornerRadius, sealSize;
    double badgeFont, titleFont, bytesFont, percentFont, cancelFont, barHeight, detailFont;
    int detailLines;
    bool showsSteps;
  };

  TarnOffloadProgressBanner(NorvikOffloadLiveProgress progress, TarnLanguage language, bool compact,
                            std::function<void()> onCancel, std::function<void()> onDismiss);

  static Metrics metrics(bool compact);
  // fractionCompleted × 100 rounded half away from zero; a value past the 64-bit range shows its end,
  // NaN shows 0.
  int64_t percent() const;
  // success for a completed summary, danger or warning for those exact pressure words, else violet.
  TarnTintedColor accentColor() const;
  std::string badgeText() const;
  std::string phaseTitle() const;
  // "<allocated> / <target>" while running towards a target; empty otherwise.
  std::string byteFigures() const;
  std::string detail() const;
  bool showsCancel() const;
  bool showsDismiss() const;
  std::vector<Step> steps() const;

  platform::ui::View body() const;

 private:
  platform::ui::View stepPill(const Step& step) const;

  NorvikOffloadLiveProgress progress_;
  TarnLanguage language_;
  bool compact_;
  std::function<void()> onCancel_;
  std::function<void()> onDismiss_;
};

}  // namespace tarn
