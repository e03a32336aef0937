/*
 * Turns the current application, two optional status values and the port's answers into a row of
 * command chips, and carries out their taps. body() draws what chips() lists, and each button
 * calls tap() on its own copy of the strip. tap() passes headless chips to trigger(), which
 * reports later from a task, and the others to deliverDirectly(), which reports before it returns.
 * The chip number selects the success text in the outcomes table, so the table and chips() have to
 * change together.
 */
#include "TarnKit/Design/TarnSuiteQuickActionsStrip.h"

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnSuiteColors.h"
#include "TarnKit/Design/TarnSuiteDirectCommand.h"
#include "TarnKit/Design/TarnSuiteHeadlessCommand.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

using namespace platform::ui;
using platform::EdgeInsets;
using Kind = TarnSuiteCommandKind;

namespace {

// Each colour is paired with the token name that actionChip() puts on the nodes it paints.
const TarnTintedColor violet{TarnSuiteColors::violet, "accentViolet"};
const TarnTintedColor rose{TarnSuiteColors::rose, "suiteRose"};
const TarnTintedColor cyan{TarnSuiteColors::cyan, "accentCyan"};
const TarnTintedColor warning{TarnGlassTokens::warning, "warning"};
const TarnTintedColor danger{TarnGlassTokens::danger, "danger"};

// What each chip says when it went out, by its number.
struct Outcome {
  const char* successEN;
  const char* successTR;
};
// Entry 0 is a filler, so that chip numbers 1 to 9 index the table directly.
const Outcome outcomes[10] = {
    {"", ""},
    {"Sent Smart RAM Offload to Norvik", "Norvik Akıllı RAM Açma tetiklendi"},
    {"Sent Thaw All command to Norvik", "Norvik tüm donukları uyandırma komutu gönderildi"},
    {"Opening Norvik Virtual Disk Lab", "Norvik Sanal Disk Laboratuvarı açılıyor"},
    {"Sent Kill All Frozen command to Quarnel", "Quarnel'e donmuş uygulamaları öldürme komutu gönderildi"},
    {"Quarnel window targeter activated", "Quarnel pencere hedefleme nişangahı açıldı"},
    {"Toggled Quarnel Quick HUD", "Quarnel Hızlı Öldür HUD açıldı/kapatıldı"},
    {"Opening Quarnel 24h Analytics", "Quarnel 24 Saatlik Analiz açılıyor"},
    {"Toggled Pardane Floating HUD", "Pardane Masaüstü HUD açıldı/kapatıldı"},
    {"Opening Pardane Thermals & Power", "Pardane Sıcaklık ve Fan ekranı açılıyor"},
};

}  // namespace

TarnSuiteQuickActionsStrip::TarnSuiteQuickActionsStrip(TarnSuiteApp currentApp,
                                                       std::optional<TarnVirtualMemorySummary> vmSummary,
                                                       std::optional<QuarnelLiveStatus> quarnelStatus,
                                                       TarnLanguage language, bool compact,
                                                       std::function<void(const std::string&)> onFeedback,
                                                       std::shared_ptr<TarnSuiteActionPort> port)
    : currentApp_(currentApp),
      vmSummary_(std::move(vmSummary)),
      quarnelStatus_(std::move(quarnelStatus)),
      language_(language),
      compact_(compact),
      onFeedback_(std::move(onFeedback)),
      port_(std::move(port)) {}

// The null check comes before the port is used, so a strip without a port shows no groups. Running
// is not asked about: a target with neither a tool nor an installed copy stays hidden even while
// it runs.
bool TarnSuiteQuickActionsStrip::groupShown(TarnSuiteApp app) const {
  if (app == currentApp_ || !port_) return false;
  return port_->isCLIAvailable(app) || port_->isInstalled(app);
}

// Each group has at least one chip that depends on no further condition (1, 4 and 8 among them),
// so a shown group always means a chip to draw.
bool TarnSuiteQuickActionsStrip::isAvailable() const {
  for (TarnSuiteApp app : {TarnSuiteApp::norvik, TarnSuiteApp::quarnel, TarnSuiteApp::pardane})
    if (groupShown(app)) return true;
  return false;
}

// Numbers identify chips and are not positions, so a chip left out does not renumber the rest.
// With all three groups shown and frozen applications present, the full bar holds 1 to 9 and the
// compact row 1, 2, 4, 5, 6 and 8.
std::vector<TarnSuiteQuickActionsStrip::Chip> TarnSuiteQuickActionsStrip::chips() const {
  const TarnLanguage l = language_;
  std::vector<Chip> result;
  if (groupShown(TarnSuiteApp::norvik)) {
    result.push_back({1, TarnSuiteApp::norvik, Kind::norvikSmartOffload,
                      tarnText("Smart RAM Offload", "Akıllı RAM Aç", l), "bolt.fill", violet, false,
                      tarnText("Trigger Norvik smart memory offload in the background",
                               "Arka planda Norvik akıllı bellek rahatlatmayı çalıştır", l),
                      true, false});
    // Without a summary, or with a count of 0, there is nothing to thaw and the chip is left out;
    // a count of 3 gives "Thaw Apps (3)".
    if (vmSummary_ && vmSummary_->frozenAppCount >= 1) {
      const std::string n = std::to_string(vmSummary_->frozenAppCount);
      result.push_back(
          {2, TarnSuiteApp::norvik, Kind::norvikThawAll,
           tarnText("Thaw Apps (" + n + ")", "Donukları Uyandır (" + n + ")", l), "sun.max.fill", warning, false,
           tarnText("Resume all apps frozen by Norvik", "Norvik tarafından dondurulan tüm uygulamaları uyandır", l),
           true, false});
    }
    if (!compact_)
      result.push_back({3, TarnSuiteApp::norvik, Kind::norvikOpenDiskLab,
                        tarnText("Virtual Disk Lab", "Sanal Disk Lab", l), "externaldrive.badge.timemachine", violet,
                        false,
                        tarnText("Open Norvik Virtual Disk & mmap Pool Lab",
                                 "Norvik Sanal Disk ve Bellek Havuzu Laboratuvarını aç", l),
                        false, true});
  }
  if (groupShown(TarnSuiteApp::quarnel)) {
    // A missing status counts as no problems. Unlike the thaw chip, this one stays either way: 0
    // gives a plain "Kill Frozen", 2 gives "Kill Frozen (2)" with emphasis.
    const int64_t problems = quarnelStatus_ ? quarnelStatus_->problematicCount : 0;
    const bool emphasized = problems >= 1;
    const std::string n = std::to_string(problems);
    result.push_back({4, TarnSuiteApp::quarnel, Kind::quarnelAllFrozen,
                      emphasized ? tarnText("Kill Frozen (" + n + ")", "Donmuşları Öldür (" + n + ")", l)
                                 : tarnText("Kill Frozen", "Donmuşları Öldür", l),
                      "xmark.octagon.fill", danger, emphasized,
                      tarnText("Terminate unresponsive or frozen apps via Quarnel",
                               "Yanıt vermeyen/donmuş uygulamaları Quarnel ile sonlandır", l),
                      true, false});
    // The overlay chips 5, 6 and 8 do not ask for the target to come forward; the chips that open
    // one of its windows, 3, 7 and 9, do.
    result.push_back({5, TarnSuiteApp::quarnel, Kind::quarnelOpenCrosshair,
                      tarnText("Target Window", "Pencere Hedefle", l), "scope", rose, false,
                      tarnText("Activate Quarnel crosshair to click-kill any frozen window",
                               "Herhangi bir donmuş pencereyi tıklayıp öldürmek için Quarnel nişangahını aç", l),
                      false, false});
    result.push_back(
        {6, TarnSuiteApp::quarnel, Kind::quarnelToggleQuickHUD, tarnText("Quick Kill HUD", "Hızlı Öldür HUD", l),
         "bolt.circle.fill", rose, false,
         tarnText("Toggle Quarnel floating Quick Kill HUD", "Quarnel yüzen Hızlı Öldürme panelini aç/kapat", l), false,
         false});
    if (!compact_)
      result.push_back({7, TarnSuiteApp::quarnel, Kind::quarnelOpenAnalytics24h, tarnText("24h Usage", "24s Analiz", l),
                        "chart.bar.xaxis", rose, false,
                        tarnText("Open Quarnel 24h CPU / RAM / Disk analytics",
                                 "Quarnel 24 saatlik CPU / RAM / Disk analizini aç", l),
                        false, true});
  }
  if (groupShown(TarnSuiteApp::pardane)) {
    result.push_back({8, TarnSuiteApp::pardane, Kind::pardaneToggleHUD, tarnText("Pardane HUD", "Pardane HUD", l),
                      "rectangle.inset.topright.filled", cyan, false,
                      tarnText("Show or hide the Pardane floating desktop telemetry HUD",
                               "Pardane masaüstü yüzen sensör HUD'unu aç/kapat", l),
                      false, false});
    if (!compact_)
      result.push_back({9, TarnSuiteApp::pardane, Kind::pardaneOpenThermalsPower,
                        tarnText("Thermals & Fan", "Sıcaklık & Fan", l), "thermometer.medium", cyan, false,
                        tarnText("Open Pardane live thermal sensors, fan RPM & power view",
                                 "Pardane canlı sıcaklık sensörleri, fan RPM ve güç ekranını aç", l),
                        false, true});
  }
  return result;
}

// Starts the command through the bus and returns its task. The number must already be in range,
// because it indexes the table unchecked; tap() sees to that.
platform::MainTask TarnSuiteQuickActionsStrip::trigger(const Chip& chip) const {
  // Captured as they are at the tap; the task outlives the strip by design.
  auto feedback = onFeedback_;
  const TarnLanguage language = language_;
  // Copies two pointers to string literals, which stay valid for as long as the task may run.
  const Outcome texts = outcomes[chip.number];
  const TarnSuiteApp target = chip.target;
  return TarnSuiteHeadlessCommand::start(
      port_, chip.kind, currentApp_, target, [feedback, language, texts, target](const TarnSuiteCommandResult& result) {
        // Without a callback the command has still been carried out; only the report is dropped.
        if (!feedback) return;
        // The bus's own summary comes first, for success and failure alike, and is passed on
        // without translation. The table's text and the line below it only fill in when the
        // summary is empty.
        if (!result.summary.empty()) {
          feedback(result.summary);
          return;
        }
        if (result.succeeded) {
          feedback(tarnText(texts.successEN, texts.successTR, language));
          return;
        }
        const std::string name(TarnSuiteApps::rawValue(target));
        feedback(tarnText(name + " CLI is unavailable", name + " CLI bulunamadı", language));
      });
}

// Delivers the chip's envelope on the calling thread and reports the outcome before returning. The
// callback is checked only after the delivery, so a strip without one still sends the command.
void TarnSuiteQuickActionsStrip::deliverDirectly(const Chip& chip) const {
  // A missing port counts as not delivered, and the short circuit keeps it from being
  // dereferenced.
  const bool delivered =
      port_ && TarnSuiteDirectCommand::deliver(*port_, chip.kind, currentApp_, chip.target, chip.bringToFront) ==
                   TarnSuiteDirectCommand::Outcome::delivered;
  if (!onFeedback_) return;
  if (delivered) {
    onFeedback_(tarnText(outcomes[chip.number].successEN, outcomes[chip.number].successTR, language_));
    return;
  }
  const std::string name(TarnSuiteApps::rawValue(chip.target));
  onFeedback_(tarnText(name + " is not installed", name + " kurulu değil", language_));
}

// The range check guards the table lookups in both branches; a chip numbered 0 or 10 does nothing
// and reports nothing. An empty task means there is nothing left to wait for.
platform::MainTask TarnSuiteQuickActionsStrip::tap(const Chip& chip) const {
  if (chip.number < 1 || chip.number > 9) return {};
  if (chip.headless) return trigger(chip);
  deliverDirectly(chip);
  return {};
}

// Draws one chip as a button; compact_ sets its sizes, and emphasis its ink and the strength of
// its tint.
View TarnSuiteQuickActionsStrip::actionChip(const Chip& chip) const {
  const double symbolSize = compact_ ? 9.5 : 10.5;
  const double titleSize = compact_ ? 10 : 11;
  const double across = compact_ ? 8 : 10;
  const double down = compact_ ? 4 : 5;
  // Emphasis swaps the tinted ink for white and roughly doubles the tint behind it: the fill goes
  // from 0.14 to 0.3 and the border from 0.32 to 0.65. The token has to switch along with the ink.
  const platform::GraphicsColor ink = chip.emphasized ? platform::GraphicsColor::rgb(1, 1, 1) : chip.tint.color;
  // The padding is applied before the capsules, so that the fill and the border enclose it.
  const View label =
      HStack({Symbol(chip.symbol, ViewFont::system(symbolSize, 600)),
              Text(chip.title).font(ViewFont::system(titleSize, 600)).lineLimit(1)},
             5, VerticalAlignment::center)
          .padding(EdgeInsets{down, across, down, across})
          .background(
              Capsule(chip.tint.opacity(chip.emphasized ? 0.3 : 0.14)).foreground(chip.tint.color, chip.tint.token))
          .overlay(Capsule(std::nullopt, chip.tint.opacity(chip.emphasized ? 0.65 : 0.32), 1)
                       .foreground(chip.tint.color, chip.tint.token))
          .foreground(ink, chip.emphasized ? "white" : chip.tint.token);
  // The handler keeps copies of the strip and the chip, since both may be gone by the time of the
  // tap. The copied port pointer also keeps the port alive. A tap therefore acts on the values the
  // button was drawn with.
  const TarnSuiteQuickActionsStrip self = *this;
  return Button(label, [self, chip] { self.tap(chip); }).help(chip.helpText);
}

View TarnSuiteQuickActionsStrip::body() const {
  // Returning early keeps the full bar from showing its header with no chips after it.
  if (!isAvailable()) return View();
  std::vector<View> row;
  if (!compact_) {
    const platform::GraphicsColor muted = TarnGlassTokens::textMuted;
    row.push_back(HStack({Symbol("square.grid.2x2.fill", ViewFont::system(10)),
                          Text(tarnText("Suite Actions", "Suite Hızlı İşlemler", language_))
                              .font(ViewFont::system(10.5, 700))
                              .lineLimit(1)},
                         5, VerticalAlignment::center)
                      .padding(EdgeInsets{0, 0, 0, 2})
                      .foreground(muted, "textMuted"));
  }
  // The chips follow the header in the same row, so it scrolls along with them.
  for (const Chip& chip : chips()) row.push_back(actionChip(chip));
  if (compact_)
    return Scroll(HStack(std::move(row), 6, VerticalAlignment::center).padding(EdgeInsets{0, 2, 0, 2}), true)
        .fixedSize(false, true);
  // The tint is set on the scroll view and not on the row inside it, so it stays in place while
  // the chips move.
  return Scroll(HStack(std::move(row), 8, VerticalAlignment::center)
                    .padding(EdgeInsets{0, 14, 0, 14})
                    .padding(EdgeInsets{7, 0, 7, 0}),
                true)
      .fixedSize(false, true)
      .background(Shape(ShapeStyle{ShapeKind::rectangle, 0, true, TarnGlassTokens::surface1, std::nullopt, 1})
                      .foreground(TarnGlassTokens::surface1, "surface1"));
}

}  // namespace tarn
