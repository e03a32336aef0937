/*
 * Turns one memory summary into a glass card in two stages. The first works out plain badges,
 * gauges, tiles and actions as text, tint and fraction; the second, private stage lays them out as
 * views, and body() joins the two. Data is recomputed from the stored summary on each pass, so no
 * result is cached between passes. Control comes back through the buttons: each holds a copy of
 * the card and calls a public action, which goes to the port as a headless task with feedback or
 * as a direct delivery without it.
 */
#include "TarnKit/Design/TarnVirtualMemoryGaugeCard.h"

#include <algorithm>
#include <limits>

#include "TarnKit/Design/TarnAdaptiveGridLayout.h"
#include "TarnKit/Design/TarnCapsuleBar.h"
#include "TarnKit/Design/TarnClampedRounding.h"
#include "TarnKit/Design/TarnFlowLayout.h"
#include "TarnKit/Design/TarnGlassButtonStyle.h"
#include "TarnKit/Design/TarnGlassCard.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnHeaderFitLayout.h"
#include "TarnKit/Design/TarnSuiteColors.h"
#include "TarnKit/Design/TarnSuiteHeadlessCommand.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnByteFormatter.h"

namespace tarn {

using namespace platform::ui;
using platform::EdgeInsets;

namespace {

// The platform's caption2 and subheadline text styles.
constexpr double caption2Size = 10;
constexpr double subheadlineSize = 11;
constexpr ViewFont::Design mono = ViewFont::Design::monospaced;

// Each colour travels with its token name, and views receive both. headerTitleBadges compares a
// badge's colour with success to choose its look, so badges meant to match must use this constant.
const TarnTintedColor danger{TarnGlassTokens::danger, "danger"};
const TarnTintedColor warning{TarnGlassTokens::warning, "warning"};
const TarnTintedColor success{TarnGlassTokens::success, "success"};
const TarnTintedColor violet{TarnSuiteColors::violet, "accentViolet"};
const TarnTintedColor cyan{TarnSuiteColors::cyan, "accentCyan"};
const TarnTintedColor teal{TarnSuiteColors::teal, "suiteTeal"};
const TarnTintedColor textPrimary{TarnGlassTokens::textPrimary, "textPrimary"};
const TarnTintedColor textSecondary{TarnGlassTokens::textSecondary, "textSecondary"};
const TarnTintedColor textMuted{TarnGlassTokens::textMuted, "textMuted"};
const TarnTintedColor surface2{TarnGlassTokens::surface2, "surface2"};

std::string bytes(int64_t count) { return TarnByteFormatter::format(count); }

// The separator depends on the text built so far, not on the position: {"A", "B"} gives "A, B",
// while an empty name at the front adds nothing, so {"", "A"} gives "A". An empty list gives an
// empty string, which nonEmpty then turns into no detail.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// Lets a tile tell "no names" from a text to draw: without a value, statPill leaves the detail row
// out instead of drawing a blank line.
std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The opacity goes into the capsule's painted fill alone, while the token and the full colour are
// passed beside it. One line and a fixed size keep the badge at its natural width, so its text is
// not squeezed when the header is narrow.
View capsuleBadge(const std::string& text, ViewFont font, double horizontal, TarnTintedColor foreground,
                  TarnTintedColor fill, double fillOpacity) {
  return Text(text)
      .font(font)
      .lineLimit(1)
      .foreground(foreground.color, foreground.token)
      .padding(EdgeInsets{2, horizontal, 2, horizontal})
      .background(Capsule(fill.opacity(fillOpacity)).foreground(fill.color, fill.token))
      .fixedSize();
}

}  // namespace

TarnVirtualMemoryGaugeCard::TarnVirtualMemoryGaugeCard(TarnVirtualMemorySummary summary, TarnLanguage language,
                                                       platform::GraphicsColor accentColor, TarnSuiteApp sourceApp,
                                                       std::function<void(const std::string&)> onFeedback,
                                                       std::shared_ptr<TarnSuiteActionPort> port)
    : summary_(std::move(summary)),
      language_(language),
      accentColor_(accentColor),
      sourceApp_(sourceApp),
      onFeedback_(std::move(onFeedback)),
      port_(std::move(port)) {}

// The first match wins, so the order is the ranking: a critical machine with active expansion
// shows danger, not violet, and swap in use counts only when neither applies. The comparison with
// "critical" is exact, case included. The result tints the first two badges, the header symbol and
// the virtual gauge, which therefore agree.
TarnTintedColor TarnVirtualMemoryGaugeCard::statusColor() const {
  if (summary_.pressureLevel == "critical") return danger;
  if (summary_.isNorvikVirtualExpansionActive()) return violet;
  if (summary_.swapUsedBytes > 0) return cyan;
  return success;
}

// The order is a contract with headerTitleBadges, which reads index 0 as the title and index 1 as
// the state and draws what follows as extras. Both are pushed without a condition, so those two
// indexes exist; optional badges must stay behind them.
std::vector<TarnVirtualMemoryGaugeCard::Badge> TarnVirtualMemoryGaugeCard::titleBadges() const {
  const TarnTintedColor status = statusColor();
  std::vector<Badge> badges;
  badges.push_back({tarnText("Virtual Memory & Norvik Pools", "Sanal Bellek & Norvik Havuzları", language_), status});
  badges.push_back({summary_.isAnyVirtualMemoryActive() ? tarnText("ACTIVE", "AÇIK", language_)
                                                        : tarnText("STANDBY", "HAZIR", language_),
                    status});
  // The host application's own text, with no Turkish pair of ours.
  if (summary_.isNorvikRunning) badges.push_back({"Norvik Live", success});
  // The condition looks at the allocated virtual space, but the figure shown is the effective
  // capacity. With no virtual space allocated the badge is left out.
  if (summary_.totalVirtualAllocatedBytes() >= 1)
    badges.push_back(
        {tarnText("Effective: ", "Efektif: ", language_) + bytes(summary_.totalEffectiveMemoryCapacityBytes()),
         textSecondary});
  return badges;
}

// Builds the button row from what the port reports at this moment. Without a port the list is
// empty, and body() then adds no row at all.
std::vector<TarnVirtualMemoryGaugeCard::Action> TarnVirtualMemoryGaugeCard::actions() const {
  std::vector<Action> result;
  if (!port_) return result;
  // Kept in a variable because it is used twice: as one of two ways to qualify for the row, and
  // alone for Disk Lab. With the command-line tool but no installed copy, Smart Offload and
  // perhaps Thaw are offered, but not Disk Lab.
  const bool installed = port_->isInstalled(TarnSuiteApp::norvik);
  if (!port_->isCLIAvailable(TarnSuiteApp::norvik) && !installed) return result;
  result.push_back(
      {Action::Which::smartOffload, tarnText("Smart Offload", "Akıllı RAM Aç", language_), "bolt.fill", true});
  // Offered only while something is frozen, with the number in the title: three frozen
  // applications give "Thaw (3)".
  if (summary_.frozenAppCount >= 1) {
    const std::string count = std::to_string(summary_.frozenAppCount);
    result.push_back({Action::Which::thaw, tarnText("Thaw (" + count + ")", "Uyandır (" + count + ")", language_),
                      "sun.max.fill", false});
  }
  // Disk Lab is a place inside the application itself, so the command-line tool alone is not
  // enough.
  if (installed)
    result.push_back({Action::Which::diskLab, tarnText("Disk Lab", "Disk Lab", language_),
                      "externaldrive.badge.timemachine", false});
  return result;
}

// The text shows the rounded percentage while the bar gets the exact one as a fraction: 62.4 reads
// "(62%)" and fills 0.624 of the bar.
TarnVirtualMemoryGaugeCard::Gauge TarnVirtualMemoryGaugeCard::physicalGauge() const {
  const double percent = summary_.physicalUsedPercent();
  const int64_t shown = TarnClampedRounding::rounded(percent);
  return {tarnText("Physical RAM", "Fiziksel RAM", language_),
          bytes(summary_.physicalUsedBytes) + " / " + bytes(summary_.physicalTotalBytes) + " (" +
              std::to_string(shown) + "%)",
          percent / 100,
          {accentColor_, "accentColor"}};
}

TarnVirtualMemoryGaugeCard::Gauge TarnVirtualMemoryGaugeCard::virtualGauge() const {
  const double percent = summary_.virtualUsedPercent();
  const int64_t allocated = summary_.totalVirtualAllocatedBytes();
  std::string value;
  // With less than one byte allocated a "used / total" pair would say nothing, so a fixed standby
  // text takes its place. The title, the fraction and the tint are set the same way in both cases.
  if (allocated < 1) {
    value = tarnText("0 B (Standby)", "0 B (Boşta)", language_);
  } else {
    value = bytes(summary_.totalVirtualUsedBytes()) + " / " + bytes(allocated) + " (" +
            std::to_string(TarnClampedRounding::rounded(percent)) + "%)";
  }
  return {tarnText("Virtual RAM Area (Swap + Norvik)", "Sanal RAM Alanı (Swap + Norvik)", language_), value,
          percent / 100, statusColor()};
}

// Returns the four tiles in the order they appear on the card. Each one dims its tint when its
// feature is idle, so an inactive tile stays in place and the grid does not change shape.
std::vector<TarnVirtualMemoryGaugeCard::Tile> TarnVirtualMemoryGaugeCard::tiles() const {
  const TarnVirtualMemorySummary& s = summary_;
  std::vector<Tile> result;

  std::optional<std::string> swapDetail;
  // Guards the division below: a machine without swap has a total of zero, and its tile simply has
  // no detail row.
  if (s.swapTotalBytes >= 1) {
    // Both counts become doubles before the division. As integers, 512 MiB of 2 GiB would divide
    // to 0; here it gives 0.25, then 25, and an encrypted swap reads "25% • AES-XTS".
    const double share = static_cast<double>(s.swapUsedBytes) / static_cast<double>(s.swapTotalBytes) * 100;
    swapDetail =
        std::to_string(TarnClampedRounding::rounded(share, 0, 100)) + "% • " + (s.swapEncrypted ? "AES-XTS" : "Plain");
  }
  // The file count joins the label from one file up: two files give "macOS Swap (2)", none gives
  // the bare name. The tint follows the used bytes instead, so swap files that hold nothing keep
  // the secondary colour.
  result.push_back({s.swapFileCount < 1 ? "macOS Swap" : "macOS Swap (" + std::to_string(s.swapFileCount) + ")",
                    bytes(s.swapUsedBytes) + " / " + bytes(s.swapTotalBytes), swapDetail,
                    s.swapUsedBytes < 1 ? textSecondary : cyan});

  const std::string off = tarnText("Off", "Kapalı", language_);
  // The count of active pools decides between "Off" and the figures, which are the space really
  // taken on disk against the virtual size offered. The virtual APFS disk tile below follows the
  // same pattern with its own count, sizes and names.
  result.push_back(
      {tarnText("mmap Disk Pools", "Disk Bellek Havuzu", language_),
       s.activeDiskPoolCount < 1 ? off : bytes(s.diskPoolActualDiskBytes) + " / " + bytes(s.diskPoolVirtualBytes),
       nonEmpty(joined(s.diskPoolNames)), s.activeDiskPoolCount < 1 ? textMuted : violet});
  result.push_back(
      {tarnText("Virtual APFS Disk", "Sanal APFS Disk", language_),
       s.mountedSparseDiskCount < 1 ? off : bytes(s.sparseDiskActualBytes) + " / " + bytes(s.sparseDiskVirtualBytes),
       nonEmpty(joined(s.sparseDiskNames)), s.mountedSparseDiskCount < 1 ? textMuted : teal});

  // Two features share this tile, so one has to give way. A mounted RAM disk takes the value line
  // with its size; otherwise the line holds the number of frozen applications, "0 frozen" when
  // there are none.
  const bool ramDisk = s.mountedRAMDiskCount >= 1;
  const std::string ramValue = ramDisk
                                   ? bytes(s.ramDiskTotalBytes)
                                   : std::to_string(s.frozenAppCount) + " " + tarnText("frozen", "donuk", language_);
  // The choice here is separate from the one for the value: memory reclaimed by freezing comes
  // before the disk names. With a RAM disk mounted and 500 MB reclaimed, the tile shows the disk's
  // size above and the reclaimed amount after the arrow below.
  const std::optional<std::string> ramDetail =
      s.reclaimedFromFrozenBytes >= 1 ? std::optional<std::string>("↓ " + bytes(s.reclaimedFromFrozenBytes))
                                      : nonEmpty(joined(s.ramDiskNames));
  result.push_back({tarnText("RAM-Disk / Frozen", "RAM-Disk / Donuk", language_), ramValue, ramDetail,
                    ramDisk || s.frozenAppCount >= 1 ? warning : textMuted});
  return result;
}

// Shared path of Smart Offload and Thaw: starts the command for the memory application and turns
// its result into one line of feedback. The fallbacks come in both languages because the choice is
// made only when the result arrives, using the language copied here.
platform::MainTask TarnVirtualMemoryGaugeCard::runHeadless(TarnSuiteCommandKind kind, std::string fallbackEN,
                                                           std::string fallbackTR) const {
  // The task holds what it reports with, as it was at the tap; it outlives the card by design.
  auto feedback = onFeedback_;
  const TarnLanguage language = language_;
  return TarnSuiteHeadlessCommand::start(
      port_, kind, sourceApp_, TarnSuiteApp::norvik,
      [feedback, language, fallbackEN = std::move(fallbackEN),
       fallbackTR = std::move(fallbackTR)](const TarnSuiteCommandResult& result) {
        // A card built without a feedback function still runs the command; only the report is
        // dropped.
        if (!feedback) return;
        // A failure passes on its own summary and never reaches the fallback, which speaks of
        // completion and would be false here.
        if (!result.succeeded) {
          feedback(result.summary);
          return;
        }
        feedback(result.summary.empty() ? tarnText(fallbackEN, fallbackTR, language) : result.summary);
      });
}

platform::MainTask TarnVirtualMemoryGaugeCard::smartOffload() const {
  return runHeadless(TarnSuiteCommandKind::norvikSmartOffload, "Completed Norvik Smart RAM Offload",
                     "Norvik Akıllı RAM Açma tamamlandı");
}

platform::MainTask TarnVirtualMemoryGaugeCard::thaw() const {
  return runHeadless(TarnSuiteCommandKind::norvikThawAll, "Thawed all frozen apps via Norvik CLI",
                     "Norvik CLI ile donuk uygulamalar uyandırıldı");
}

// Unlike the headless actions, this one reports through its return value and does not use
// onFeedback_. Without a port it answers unavailable and sends nothing. The button made in
// headerActionButtons ignores the outcome.
TarnSuiteDirectCommand::Outcome TarnVirtualMemoryGaugeCard::openDiskLab() const {
  if (!port_) return TarnSuiteDirectCommand::Outcome::unavailable;
  return TarnSuiteDirectCommand::deliver(*port_, TarnSuiteCommandKind::norvikOpenDiskLab, sourceApp_,
                                         TarnSuiteApp::norvik, true);
}

View TarnVirtualMemoryGaugeCard::headerTitleBadges() const {
  const std::vector<Badge> badges = titleBadges();
  std::vector<View> children;
  const TarnTintedColor status = statusColor();
  // The title is drawn as a symbol with plain text, not as a capsule, and only the symbol takes
  // the status colour. It keeps its natural width, so the title is not shortened.
  children.push_back(HStack({Symbol("externaldrive.badge.timemachine").foreground(status.color, status.token),
                             Text(badges[0].text)
                                 .font(ViewFont::system(subheadlineSize, 700))
                                 .lineLimit(1)
                                 .foreground(textPrimary.color, textPrimary.token)},
                            6, VerticalAlignment::center)
                         .fixedSize(true, false));
  children.push_back(capsuleBadge(badges[1].text, ViewFont::system(9.5, 700, mono), 7, status, status, 0.22));
  // Starts at 2 because the title and the state have been drawn above. The loop also covers the
  // case of no extras, when the list has just two entries.
  for (std::size_t i = 2; i < badges.size(); ++i) {
    // The colour decides the whole look: success gives the proportional green badge of "Norvik
    // Live", and any other colour gives the monospaced one on surface2. A new kind of extra badge
    // with a colour of its own would need a branch here, since the badge's colour is not passed
    // on.
    if (badges[i].color == success)
      children.push_back(capsuleBadge(badges[i].text, ViewFont::system(9.5, 600), 6, success, success, 0.18));
    else
      children.push_back(capsuleBadge(badges[i].text, ViewFont::system(9.5, 600, mono), 6, textSecondary, surface2, 1));
  }
  return TarnFlowLayout(7, 5)(std::move(children));
}

View TarnVirtualMemoryGaugeCard::headerActionButtons(const std::vector<Action>& actions) const {
  std::vector<View> buttons;
  // The closures outlive this call and perhaps the card, so they capture this copy and not the
  // this pointer. The copy shares the port through its shared_ptr and carries the summary and
  // language as they were when the row was drawn.
  const TarnVirtualMemoryGaugeCard self = *this;
  for (const Action& action : actions) {
    const ViewFont font = ViewFont::system(caption2Size, 700);
    const View label =
        HStack({Symbol(action.symbol, font), Text(action.title).font(font).lineLimit(1)}, 4, VerticalAlignment::center);
    // Starts empty and is filled by the switch, so a new Which value needs its own case or its
    // button would have nothing to run.
    std::function<void()> run;
    switch (action.which) {
      case Action::Which::smartOffload:
        run = [self] { self.smartOffload(); };
        break;
      case Action::Which::thaw:
        run = [self] { self.thaw(); };
        break;
      case Action::Which::diskLab:
        run = [self] { self.openDiskLab(); };
        break;
    }
    buttons.push_back(Button(label, run, TarnGlassButtonStyle(action.isActive).style()).fixedSize(true, false));
  }
  return HStack(std::move(buttons), 6, VerticalAlignment::center);
}

// Needs nothing but the Gauge, so both gauges share it. The unlimited maximum width lets the bar
// stretch over the cell it is given.
View TarnVirtualMemoryGaugeCard::gaugeBar(const Gauge& gauge) {
  TarnCapsuleBar::Style style{
      6, 4, platform::GraphicsColor::rgb(1, 1, 1, 0.08), gauge.tint.color, gauge.tint.opacity(0.55), gauge.tint.token};
  return VStack({HStack({Text(gauge.title)
                             .font(ViewFont::system(caption2Size, 700))
                             .foreground(textSecondary.color, textSecondary.token),
                         Spacer(),
                         // The figures stay whole on their line; a long title wraps beside them, never cut.
                         Text(gauge.valueText)
                             .font(ViewFont::system(10.5, 600, mono))
                             .lineLimit(1)
                             .foreground(textPrimary.color, textPrimary.token)
                             .fixedSize(true, false)},
                        8, VerticalAlignment::center),
                 TarnCapsuleBar(gauge.fraction, style).body()},
                5, HorizontalAlignment::leading)
      .maxWidth(std::numeric_limits<double>::infinity(), Alignment::leading());
}

View TarnVirtualMemoryGaugeCard::statPill(const Tile& tile) {
  std::vector<View> rows;
  rows.push_back(
      Text(tile.label).font(ViewFont::system(9.5)).lineLimit(1).foreground(textMuted.color, textMuted.token));
  // A long value may shrink to 0.8 of its size, from 10.5 down to 8.4 points, before the single
  // line is cut.
  rows.push_back(Text(tile.value)
                     .font(ViewFont::system(10.5, 700, mono))
                     .lineLimit(1)
                     .minimumScaleFactor(0.8)
                     .foreground(tile.tint.color, tile.tint.token));
  // A missing detail and an empty one are treated alike, so the pill then has two rows instead of
  // three.
  if (tile.detail && !tile.detail->empty())
    rows.push_back(Text(*tile.detail)
                       .font(ViewFont::system(9, 400, mono))
                       .lineLimit(1)
                       .foreground(textSecondary.color, textSecondary.token));
  return VStack(std::move(rows), 2, HorizontalAlignment::leading)
      .maxWidth(std::numeric_limits<double>::infinity(), Alignment::leading())
      .padding(EdgeInsets{7, 9, 7, 9})
      .background(RoundedRectangle(8, TarnGlassTokens::surface1).foreground(TarnGlassTokens::surface1, "surface1"));
}

View TarnVirtualMemoryGaugeCard::body() const {
  // Asked once per pass, so the test for an empty row and the buttons drawn come from the same
  // answer of the port.
  const std::vector<Action> row = actions();
  std::vector<View> header{headerTitleBadges()};
  if (!row.empty()) header.push_back(headerActionButtons(row));
  std::vector<View> tileViews;
  for (const Tile& tile : tiles()) tileViews.push_back(statPill(tile));
  const View content =
      VStack({TarnHeaderFitLayout(8, 8, 8)(std::move(header)),
              TarnAdaptiveGridLayout(250, 14, 10)({gaugeBar(physicalGauge()), gaugeBar(virtualGauge())}),
              TarnAdaptiveGridLayout(155, 8, 8)(std::move(tileViews))},
             10, HorizontalAlignment::leading);
  // The closure refers to the local content by reference, so it is valid only until this function
  // returns. body() is called on the card right here for that reason; keeping the card for later
  // would leave a dangling reference.
  return TarnGlassCard(14, 13, [&] { return content; }).body();
}

}  // namespace tarn
