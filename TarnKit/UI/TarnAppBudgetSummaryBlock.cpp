/*
 * Derives a whole summary view from values fixed at construction: an application name, an optional
 * budget status and a list of warnings. The body asks the other methods for the badge, the spend
 * rows and the texts, and adds only layout and colour. A missing budget replaces the rows with a
 * note but leaves the warnings in place, since they are drawn separately. To show newer figures, a
 * new block has to be constructed.
 */
#include "TarnKit/UI/TarnAppBudgetSummaryBlock.h"

#include <limits>
#include <utility>

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/UI/TarnCompactProgressBar.h"

namespace tarn {

using namespace platform::ui;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The token is the name of the colour passed beside it; callers supply both, so change them
// together.
View colored(const View& view, platform::GraphicsColor color, const char* token) {
  return view.foreground(color, token);
}

}  // namespace

TarnAppBudgetSummaryBlock::TarnAppBudgetSummaryBlock(std::string appName, std::optional<TarnAppBudgetStatus> budget,
                                                     std::vector<TarnBudgetWarning> warnings, TarnLanguage language)
    : appName_(std::move(appName)), budget_(std::move(budget)), warnings_(std::move(warnings)), language_(language) {}

std::string TarnAppBudgetSummaryBlock::title() const {
  // Built whole, so the packs see the full sentence.
  return tarnText(appName_ + " Spending", appName_ + " Harcaması", language_);
}

TarnAppBudgetSummaryBlock::Badge TarnAppBudgetSummaryBlock::badge() const {
  // Relies on the status flags alone and never looks at the ratios: a daily ratio of 0.95 shows no
  // badge unless nearLimit is set.
  if (!budget_) return Badge::none;
  if (budget_->exceeded) return Badge::capReached;
  if (budget_->nearLimit) return Badge::nearCap;
  return Badge::none;
}

std::vector<TarnBudgetSpendRow> TarnAppBudgetSummaryBlock::spendRows() const {
  if (!budget_) return {};
  // The exceeded flag belongs to the budget as a whole and goes to both rows, while the spend,
  // limit and ratio are those of each period.
  return {TarnBudgetSpendRow::make(tarnText("Today", "Bugün", language_), budget_->spentTodayCredits,
                                   budget_->dailyLimitCredits, budget_->dailyRatio, budget_->exceeded, language_),
          TarnBudgetSpendRow::make(tarnText("This Month", "Bu Ay", language_), budget_->spentMonthCredits,
                                   budget_->monthlyLimitCredits, budget_->monthlyRatio, budget_->exceeded, language_)};
}

std::string TarnAppBudgetSummaryBlock::noBudgetMessage() const {
  // The name stands at a different place in each language, so each sentence is joined in full
  // before the lookup.
  return tarnText("No spending cap configured for " + appName_ + " yet.",
                  appName_ + " için henüz harcama limiti tanımlanmadı.", language_);
}

View TarnAppBudgetSummaryBlock::body() const {
  std::vector<View> sections;

  std::vector<View> header{
      colored(Symbol("gauge.with.dots.needle.33percent", ViewFont::system(11, 600)), TarnGlassTokens::textSecondary,
              "textSecondary"),
      colored(Text(title()).font(ViewFont::system(11.5, 600)), TarnGlassTokens::textPrimary, "textPrimary"), Spacer()};
  const Badge shownBadge = badge();
  if (shownBadge != Badge::none) {
    // With none ruled out above, whatever is not capReached is nearCap. A further Badge value
    // would silently take the warning look and the "Near Cap" text here.
    const bool danger = shownBadge == Badge::capReached;
    const auto tone = danger ? TarnGlassTokens::danger : TarnGlassTokens::warning;
    const char* token = danger ? "danger" : "warning";
    const std::string text =
        danger ? tarnText("Cap Reached", "Limit Doldu", language_) : tarnText("Near Cap", "Limite Yakın", language_);
    header.push_back(colored(Text(text).font(ViewFont::system(10, 600)), tone, token)
                         .padding(platform::EdgeInsets{2, 6, 2, 6})
                         .background(Capsule(tone.withAlpha(0.16)))
                         .identifier("budget.badge"));
  }
  sections.push_back(HStack(std::move(header), 6));

  if (budget_) {
    // The returned vector is a temporary, but the range-based for keeps it alive until the loop
    // ends, so the reference to each row stays valid.
    for (const TarnBudgetSpendRow& row : spendRows()) {
      ViewFont amountFont = ViewFont::system(11, row.hasCap ? 500 : 400);
      // Digits of equal width keep the amount from shifting sideways when its value changes.
      amountFont.monospacedDigits = true;
      std::vector<View> lines{HStack(
          {colored(Text(row.label).font(ViewFont::system(11)), TarnGlassTokens::textSecondary, "textSecondary"),
           Spacer(),
           row.hasCap
               ? colored(Text(row.amountText).font(amountFont), TarnGlassTokens::textPrimary, "textPrimary")
               : colored(Text(row.amountText).font(amountFont), TarnGlassTokens::textSecondary, "textSecondary")},
          6)};
      // Without a cap there is nothing to measure the spend against, so the row is its text line
      // alone. A budget with a daily cap of 20 and no monthly cap gives two rows and one bar.
      if (row.hasCap) {
        lines.push_back(
            TarnCompactProgressBar(row.ratio, TarnBudgetSpendRow::color(row.tint), TarnBudgetSpendRow::token(row.tint))
                .body()
                .identifier("budget.bar"));
      }
      sections.push_back(VStack(std::move(lines), 4, HorizontalAlignment::leading));
    }
  } else {
    sections.push_back(
        colored(Text(noBudgetMessage()).font(ViewFont::system(11)), TarnGlassTokens::textMuted, "textMuted"));
  }

  // Independent of the budget, so warnings can also appear below the no-cap note; the test keeps
  // an empty stack out of the sections.
  if (!warnings_.empty()) {
    std::vector<View> rows;
    for (const TarnBudgetWarning& warning : warnings_) {
      // There are two looks only: every warning that is not critical is drawn in the warning tone.
      // The symbol changes along with the colour, so the difference does not rest on colour alone.
      const bool critical = warning.isCritical();
      const auto tone = critical ? TarnGlassTokens::danger : TarnGlassTokens::warning;
      const char* token = critical ? "danger" : "warning";
      // The gateway's message is shown as plain text, whatever it holds.
      rows.push_back(HStack({colored(Symbol(critical ? "exclamationmark.octagon.fill" : "exclamationmark.triangle.fill",
                                            ViewFont::system(11)),
                                     tone, token)
                                 .padding(platform::EdgeInsets{1, 0, 0, 0}),
                             colored(Text(warning.message).font(ViewFont::system(11)), TarnGlassTokens::textPrimary,
                                     "textPrimary"),
                             Spacer(0)},
                            6, VerticalAlignment::top)
                         .padding(platform::EdgeInsets{6, 8, 6, 8})
                         .background(RoundedRectangle(8, tone.withAlpha(0.14)))
                         .overlay(RoundedRectangle(8, std::nullopt, tone.withAlpha(0.32), 1))
                         .identifier("budget.warning"));
    }
    sections.push_back(VStack(std::move(rows), 5, HorizontalAlignment::leading));
  }
  return VStack(std::move(sections), 8, HorizontalAlignment::leading)
      .flexibleFrame(std::nullopt, std::nullopt, kInfinity, std::nullopt, std::nullopt, std::nullopt,
                     Alignment::leading());
}

}  // namespace tarn
