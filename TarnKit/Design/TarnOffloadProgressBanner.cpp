/*
 * Turns one offload progress record into a view tree. Small methods derive the texts, the accent,
 * the button choice and the step states from the record, and body() arranges them using the sizes
 * of the chosen form. An empty string or a false answer from these methods makes body() leave the
 * part out. Two record fields drive most choices: isRunning picks the spinner, the byte figures
 * and the kind of button, while isCompletedSummary picks the badge text and the success accent.
 */
#include "TarnKit/Design/TarnOffloadProgressBanner.h"

#include <limits>

#include "TarnKit/Design/TarnAdaptiveGridLayout.h"
#include "TarnKit/Design/TarnCapsuleBar.h"
#include "TarnKit/Design/TarnClampedRounding.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnSuiteColors.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnByteFormatter.h"

namespace tarn {

using namespace platform::ui;
using platform::EdgeInsets;

namespace {

constexpr ViewFont::Design mono = ViewFont::Design::monospaced;
const TarnTintedColor success{TarnGlassTokens::success, "success"};
const TarnTintedColor textMuted{TarnGlassTokens::textMuted, "textMuted"};

}  // namespace

TarnOffloadProgressBanner::TarnOffloadProgressBanner(NorvikOffloadLiveProgress progress, TarnLanguage language,
                                                     bool compact, std::function<void()> onCancel,
                                                     std::function<void()> onDismiss)
    : progress_(std::move(progress)),
      language_(language),
      compact_(compact),
      onCancel_(std::move(onCancel)),
      onDismiss_(std::move(onDismiss)) {}

TarnOffloadProgressBanner::Metrics TarnOffloadProgressBanner::metrics(bool compact) {
  // The values are positional and follow the field order of Metrics, so inserting a field there
  // shifts the ones after it. The compact form drops the step pills and allows the detail line two
  // lines; the full form shows the pills and keeps the detail to one line.
  if (compact) return {6, 10, 8, 10, 12, 9, 11, 9.5, 10.5, 9.5, 5, 9.5, 2, false};
  return {8, 14, 10, 11, 14, 9.5, 12.5, 10.5, 11.5, 10.5, 7, 10.5, 1, true};
}

// A fraction of 0.125 gives 12.5 and shows 13; 1.5 shows 150.
int64_t TarnOffloadProgressBanner::percent() const {
  // A decoded record is not clamped: the product may be anything, infinite or NaN included.
  return TarnClampedRounding::rounded(progress_.fractionCompleted * 100);
}

// The order matters: a completed summary stays in the success colour even if its record still
// carries a pressure word.
TarnTintedColor TarnOffloadProgressBanner::accentColor() const {
  if (progress_.isCompletedSummary) return success;
  if (progress_.livePressure == "critical") return {TarnGlassTokens::danger, "danger"};
  if (progress_.livePressure == "warning") return {TarnGlassTokens::warning, "warning"};
  return {TarnSuiteColors::violet, "accentViolet"};
}

// A completed summary hides the step count. Otherwise stepIndex 2 with totalSteps 4 reads "STEP
// 2/4"; both numbers come straight from the record, whereas steps() is fixed at four.
std::string TarnOffloadProgressBanner::badgeText() const {
  if (progress_.isCompletedSummary) return tarnText("DONE", "TAMAMLANDI", language_);
  const std::string steps = std::to_string(progress_.stepIndex) + "/" + std::to_string(progress_.totalSteps);
  return tarnText("STEP " + steps, "ADIM " + steps, language_);
}

std::string TarnOffloadProgressBanner::phaseTitle() const {
  return tarnText(progress_.phaseTitleEN, progress_.phaseTitleTR, language_);
}

// A target of zero or less counts as no target, so no figure is shown against a meaningless total.
std::string TarnOffloadProgressBanner::byteFigures() const {
  if (!progress_.isRunning || progress_.targetBytes <= 0) return {};
  return TarnByteFormatter::format(progress_.allocatedBytes) + " / " + TarnByteFormatter::format(progress_.targetBytes);
}

std::string TarnOffloadProgressBanner::detail() const {
  return tarnText(progress_.detailEN, progress_.detailTR, language_);
}

// Comparing a std::function with nullptr tests whether it is empty, so a host that passes no
// handler gets no button. Cancel and dismiss can't both show, because they need opposite values of
// isRunning.
bool TarnOffloadProgressBanner::showsCancel() const { return progress_.isRunning && onCancel_ != nullptr; }

bool TarnOffloadProgressBanner::showsDismiss() const { return !progress_.isRunning && onDismiss_ != nullptr; }

// Steps are numbered from 1, like stepIndex. With stepIndex 3 in a running, unfinished record,
// steps 1 and 2 are done, 3 is active and 4 is pending; once it stops running, step 3 falls back
// to pending. With stepIndex 0 all four are pending, and above 4 all are done.
std::vector<TarnOffloadProgressBanner::Step> TarnOffloadProgressBanner::steps() const {
  static const char* const english[] = {"1. Measure RAM", "2. Freeze Idle Apps", "3. Swap Wave", "4. Release & Verify"};
  static const char* const turkish[] = {"1. Bellek Ölçümü", "2. Pasifleri Dondur", "3. Swap Dalgası",
                                        "4. İade & Sonuç"};
  std::vector<Step> result;
  const int64_t s = progress_.stepIndex;
  for (int i = 1; i <= 4; ++i) {
    StepState state;
    if (i < s) {
      state = StepState::done;
    } else if (progress_.isCompletedSummary) {
      // In a completed summary the steps after stepIndex count as done too. If the record is also
      // still running, the current step is marked doneAndActive: with stepIndex 4, steps 1 to 3
      // are done and 4 is both.
      state = i == s && progress_.isRunning ? StepState::doneAndActive : StepState::done;
    } else if (i == s && progress_.isRunning) {
      state = StepState::active;
    } else {
      state = StepState::pending;
    }
    // The step number starts at 1 and the title arrays at 0, hence the index less one.
    result.push_back({i, tarnText(english[i - 1], turkish[i - 1], language_), state});
  }
  return result;
}

// The initial values are the look of a done step, and each other state overrides just what
// differs. doneAndActive changes only the background opacity, and the active pill takes the
// banner's accent, so memory pressure recolours it as well.
View TarnOffloadProgressBanner::stepPill(const Step& step) const {
  TarnTintedColor colour = success;
  std::string symbol = "checkmark.circle.fill";
  double opacity = 0.14;
  int weight = 600;
  switch (step.state) {
    case StepState::done:
      break;
    case StepState::doneAndActive:
      opacity = 0.22;
      break;
    case StepState::active:
      colour = accentColor();
      symbol = "bolt.circle.fill";
      opacity = 0.22;
      break;
    case StepState::pending:
      colour = textMuted;
      symbol = "circle";
      opacity = 0.06;
      weight = 400;
      break;
  }
  // The unbounded maximum width lets a pill stretch over the room it is offered, so its capsule is
  // not limited to the width of the text. The identifier carries the step number, not the title,
  // and so stays the same in both languages.
  return HStack(
             {Symbol(symbol, ViewFont::system(9.5)), Text(step.title).font(ViewFont::system(9.5, weight)).lineLimit(1)},
             4, VerticalAlignment::center)
      .padding(EdgeInsets{3, 7, 3, 7})
      .maxWidth(std::numeric_limits<double>::infinity(), Alignment::center())
      .background(Capsule(colour.opacity(opacity)).foreground(colour.color, colour.token))
      .foreground(colour.color, colour.token)
      .identifier("offloadStep." + std::to_string(step.index));
}

View TarnOffloadProgressBanner::body() const {
  const Metrics m = metrics(compact_);
  const TarnTintedColor accent = accentColor();

  std::vector<View> header;
  // Only isRunning is asked here; the seal keeps the success colour whatever the accent is.
  if (progress_.isRunning)
    header.push_back(Progress(std::nullopt).frame(16, 16).identifier("offload.spinner"));
  else
    header.push_back(
        Symbol("checkmark.seal.fill", ViewFont::system(m.sealSize)).foreground(success.color, success.token));
  header.push_back(Text(badgeText())
                       .font(ViewFont::system(m.badgeFont, 700, mono))
                       .lineLimit(1)
                       .foreground(accent.color, accent.token)
                       .padding(EdgeInsets{2, 6, 2, 6})
                       .background(Capsule(accent.opacity(0.24)).foreground(accent.color, accent.token))
                       .fixedSize());
  // Unlike the badge, the figures and the percentage, the title is not given a fixed size, so it
  // is the text that can give way when the header is narrow.
  header.push_back(Text(phaseTitle())
                       .font(ViewFont::system(m.titleFont, 600))
                       .lineLimit(1)
                       .foreground(TarnGlassTokens::textPrimary, "textPrimary"));
  header.push_back(Spacer(4));
  // Leaving the view out, rather than adding an empty text, avoids a second gap from the header's
  // spacing of 8.
  if (const std::string figures = byteFigures(); !figures.empty())
    header.push_back(Text(figures)
                         .font(ViewFont::system(m.bytesFont, 600, mono))
                         .lineLimit(1)
                         .foreground(TarnGlassTokens::textSecondary, "textSecondary")
                         .fixedSize());
  header.push_back(Text(std::to_string(percent()) + "%")
                       .font(ViewFont::system(m.percentFont, 700, mono))
                       .lineLimit(1)
                       .foreground(accent.color, accent.token)
                       .fixedSize());
  // Each button is made only after its predicate has confirmed a handler, so neither is built
  // around an empty function.
  if (showsCancel()) {
    // The style sets its own font on the label; the text inside keeps the banner's smaller one.
    const View label = ZStack({Text(tarnText("Cancel", "İptal", language_)).font(ViewFont::system(m.cancelFont, 600))});
    header.push_back(Button(label, onCancel_, TarnGlassButtonStyle(false).style()).fixedSize());
  } else if (showsDismiss()) {
    // The label is a bare symbol, so the spoken name has to be supplied separately.
    header.push_back(
        Button(Symbol("xmark", ViewFont::system(9.5, 700)).foreground(textMuted.color, textMuted.token), onDismiss_)
            .accessibilityLabel(tarnText("Dismiss", "Kapat", language_)));
  }

  std::vector<View> rows;
  rows.push_back(HStack(std::move(header), 8, VerticalAlignment::center));
  // The bar gets the fraction as recorded, not the rounded percentage, so it can move between
  // whole percents.
  rows.push_back(
      TarnCapsuleBar(progress_.fractionCompleted, {m.barHeight, 6, platform::GraphicsColor::rgb(1, 1, 1, 0.1),
                                                   accent.opacity(0.75), accent.color, accent.token})
          .body());
  if (const std::string line = detail(); !line.empty())
    rows.push_back(Text(line)
                       .font(ViewFont::system(m.detailFont, 400, mono))
                       .lineLimit(m.detailLines)
                       .foreground(TarnGlassTokens::textSecondary, "textSecondary"));
  // In the compact form steps() is not called from here at all.
  if (m.showsSteps) {
    std::vector<View> pills;
    for (const Step& step : steps()) pills.push_back(stepPill(step));
    rows.push_back(TarnAdaptiveGridLayout(135, 6, 6)(std::move(pills)));
  }
  // One accent tints the fill at 0.12 and the outline at 0.4, so a change of pressure recolours
  // the whole banner frame.
  return VStack(std::move(rows), m.stackSpacing, HorizontalAlignment::leading)
      .padding(EdgeInsets{m.verticalPadding, m.horizontalPadding, m.verticalPadding, m.horizontalPadding})
      .background(RoundedRectangle(m.cornerRadius, accent.opacity(0.12), accent.opacity(0.4), 1)
                      .foreground(accent.color, accent.token));
}

}  // namespace tarn
