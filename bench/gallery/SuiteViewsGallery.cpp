// The suite views in their states: the virtual-memory pill and gauge card, the offload banner and the
// quick actions strip, in English, Turkish and one Arabic right-to-left cell each.
#include <memory>
#include <string>
#include <vector>

#include "TarnKit/Design/TarnHexColor.h"
#include "TarnKit/Design/TarnOffloadProgressBanner.h"
#include "TarnKit/Design/TarnSuiteActionPort.h"
#include "TarnKit/Design/TarnSuiteQuickActionsStrip.h"
#include "TarnKit/Design/TarnVirtualMemoryGaugeCard.h"
#include "TarnKit/Design/TarnVirtualMemoryHeaderPill.h"
#include "bench/gallery/GallerySheet.h"

namespace {

using namespace platform::ui;
using tarn::TarnLanguage;
using tarn::TarnSuiteApp;

// Every sibling present, so that every action shows; nothing is ever carried out.
class ShowcasePort final : public tarn::TarnSuiteActionPort {
 public:
  // One flag answers for every app, so a port shows either all siblings as installed or none. The
  // commands return false or an empty result whatever the flag says.
  explicit ShowcasePort(bool present) : present_(present) {}
  bool isCLIAvailable(TarnSuiteApp) const override { return present_; }
  bool isInstalled(TarnSuiteApp) const override { return present_; }
  bool isRunning(TarnSuiteApp) const override { return false; }
  std::optional<std::string> installedPath(TarnSuiteApp) const override { return std::nullopt; }
  bool launch(TarnSuiteApp) override { return false; }
  bool openApplication(const std::string&, bool) override { return false; }
  tarn::TarnSuiteCommandResult execute(tarn::TarnSuiteCommandKind, TarnSuiteApp, TarnSuiteApp, std::optional<int32_t>,
                                       std::optional<std::string>, std::optional<std::string>, bool, bool,
                                       const std::vector<std::string>&, double) override {
    // A default-constructed result; no command is run and the arguments are ignored.
    return {};
  }
  bool enqueue(const tarn::TarnSuiteCommandEnvelope&) override { return false; }
  void postCommandNotification(TarnSuiteApp) override {}

 private:
  bool present_;
};

// The base of a chain: swapSummary() extends this one, busySummary() extends that and
// criticalSummary() comes last. A change here therefore shows in the later states too. Used memory
// is 9.4 of 16 billion bytes, about 59 percent.
tarn::TarnVirtualMemorySummary quietSummary() {
  tarn::TarnVirtualMemorySummary s;
  s.physicalTotalBytes = 16'000'000'000;
  s.physicalUsedBytes = 9'400'000'000;
  return s;
}

tarn::TarnVirtualMemorySummary swapSummary() {
  tarn::TarnVirtualMemorySummary s = quietSummary();
  // 1.2 of 4 billion bytes is 30 percent of the swap space.
  s.swapUsedBytes = 1'200'000'000;
  s.swapTotalBytes = 4'000'000'000;
  s.swapFileCount = 2;
  s.swapEncrypted = true;
  return s;
}

// Counts and name lists are set separately and have to agree by hand: two pools with two names,
// one sparse disk with one name.
tarn::TarnVirtualMemorySummary busySummary() {
  tarn::TarnVirtualMemorySummary s = swapSummary();
  s.isNorvikRunning = true;
  s.activeDiskPoolCount = 2;
  s.diskPoolVirtualBytes = 8'000'000'000;
  s.diskPoolActualDiskBytes = 2'600'000'000;
  s.diskPoolNames = {"pool-a", "pool-b"};
  s.mountedSparseDiskCount = 1;
  s.sparseDiskVirtualBytes = 20'000'000'000;
  s.sparseDiskActualBytes = 3'100'000'000;
  s.sparseDiskNames = {"NorvikLab"};
  s.frozenAppCount = 3;
  s.reclaimedFromFrozenBytes = 2'000'000'000;
  return s;
}

tarn::TarnVirtualMemorySummary criticalSummary() {
  tarn::TarnVirtualMemorySummary s = busySummary();
  s.pressureLevel = "critical";
  // Raises usage from 9.4 to 15.9 of 16 billion bytes, over 99 percent, to go with the critical
  // level. Swap, pools and frozen apps stay as in the busy state.
  s.physicalUsedBytes = 15'900'000'000;
  return s;
}

// The starting point for the completed and stopped states as well, which overwrite only what
// differs. Text is filled in for English and Turkish; the right-to-left cells use the same data.
tarn::NorvikOffloadLiveProgress runningProgress(const std::string& pressure) {
  tarn::NorvikOffloadLiveProgress p;
  p.isRunning = true;
  p.stepIndex = 3;
  p.totalSteps = 4;
  p.fractionCompleted = 0.62;
  p.phaseTitleEN = "Swap wave";
  p.phaseTitleTR = "Swap dalgası";
  p.detailEN = "Moving idle pages of Safari, Mail and Photos to the pool on the external disk";
  p.detailTR = "Safari, Mail ve Fotoğraflar'ın boşta sayfaları dış diskteki havuza taşınıyor";
  // Agrees with the fraction above: 2.48 of 4 billion bytes is 0.62. The three values need
  // changing together.
  p.allocatedBytes = 2'480'000'000;
  p.targetBytes = 4'000'000'000;
  p.livePressure = pressure;
  return p;
}

// Moves from step 3 to step 4 of 4, with the fraction at 1 and the running flag swapped for the
// summary flag.
tarn::NorvikOffloadLiveProgress completedProgress() {
  tarn::NorvikOffloadLiveProgress p = runningProgress("");
  p.isRunning = false;
  p.isCompletedSummary = true;
  p.stepIndex = 4;
  p.fractionCompleted = 1;
  p.phaseTitleEN = "Offload complete";
  p.phaseTitleTR = "Rahatlatma tamamlandı";
  p.detailEN = "Freed 3.9 GB; 3 apps frozen";
  p.detailTR = "3,9 GB boşaltıldı; 3 uygulama donduruldu";
  return p;
}

// Neither running nor a completed summary, which is what sets this third state apart from the
// other two.
tarn::NorvikOffloadLiveProgress stoppedProgress() {
  tarn::NorvikOffloadLiveProgress p = runningProgress("warning");
  p.isRunning = false;
  p.stepIndex = 2;
  // Nearly nothing done: 0.4 percent, which rounds to 0 in whole percent.
  p.fractionCompleted = 0.004;
  p.phaseTitleEN = "Stopped";
  p.phaseTitleTR = "Durduruldu";
  // Removes the detail inherited from runningProgress(), so this state covers a banner with a
  // title and no detail in either language.
  p.detailEN.clear();
  p.detailTR.clear();
  return p;
}

// Sets direction and locale together. The calls below apply it inside centred(), so both belong to
// the shown view and not to the stack around it.
View rtl(const View& view) { return view.layoutDirection(LayoutDirection::rightToLeft).locale("ar"); }

// Places the view at the top on the leading side, with 4 points of padding; the Spacer below it
// takes up the height left in the cell.
View centred(const View& view) { return VStack({view, Spacer()}, 0, HorizontalAlignment::leading).padding(4); }

// Builds the cells of all four sheets first and writes them at the end. The helper lambdas capture
// locals by reference, which is fine because they are used only within this call.
bool writeSheets(const std::string& folder) {
  const auto present = std::make_shared<ShowcasePort>(true);
  const auto absent = std::make_shared<ShowcasePort>(false);
  const platform::GraphicsColor accent = tarn::tarnHexColor(0x7C9CFF);
  // Takes the summary by value, so it can be moved into the pill while the caller's own copy, such
  // as warning, stays intact.
  const auto pill = [&](tarn::TarnVirtualMemorySummary s, TarnLanguage l) {
    return tarn::TarnVirtualMemoryHeaderPill(std::move(s), l, nullptr, present).body();
  };
  // Changes the pressure level alone; the memory numbers are those of the quiet state, with no
  // swap or pools added.
  tarn::TarnVirtualMemorySummary warning = quietSummary();
  warning.pressureLevel = "warning";
  const std::vector<gallery::GalleryCell> pills = {
      {"pill: idle, EN", centred(pill(quietSummary(), TarnLanguage::en))},
      {"pill: idle, TR", centred(pill(quietSummary(), TarnLanguage::tr))},
      {"pill: swap only", centred(pill(swapSummary(), TarnLanguage::en))},
      {"pill: pools active, TR", centred(pill(busySummary(), TarnLanguage::tr))},
      {"pill: warning, no expansion", centred(pill(warning, TarnLanguage::en))},
      {"pill: critical", centred(pill(criticalSummary(), TarnLanguage::en))},
      {"pill: pools, AR right to left", centred(rtl(pill(busySummary(), TarnLanguage::ar)))},
  };
  // The last argument picks the port: false gives the one that reports no app as installed. Only
  // the standby card uses it.
  const auto card = [&](tarn::TarnVirtualMemorySummary s, TarnLanguage l, bool actions) {
    return tarn::TarnVirtualMemoryGaugeCard(std::move(s), l, accent, TarnSuiteApp::strevio, nullptr,
                                            actions ? present : absent)
        .body();
  };
  // The last card is squeezed into a 360-point frame inside a 640-point cell to show the narrow
  // layout. Its height of 420 plus 4 points of padding above and below makes 428, within the
  // cell's 430.
  const std::vector<gallery::GalleryCell> cards = {
      {"card: standby, no actions, EN", centred(card(quietSummary(), TarnLanguage::en, false))},
      {"card: swap only, TR", centred(card(swapSummary(), TarnLanguage::tr, true))},
      {"card: pools, disk and frozen apps, EN", centred(card(busySummary(), TarnLanguage::en, true))},
      {"card: critical, TR", centred(card(criticalSummary(), TarnLanguage::tr, true))},
      {"card: pools, AR right to left", centred(rtl(card(busySummary(), TarnLanguage::ar, true)))},
      {"card: narrow, header stacked",
       centred(card(busySummary(), TarnLanguage::en, true).frame(360, 420, Alignment::topLeading()))},
  };
  // Both callbacks are empty, since the banner is drawn and not operated.
  const auto banner = [&](tarn::NorvikOffloadLiveProgress p, TarnLanguage l, bool compact) {
    return tarn::TarnOffloadProgressBanner(
               std::move(p), l, compact, [] {}, [] {})
        .body();
  };
  const std::vector<gallery::GalleryCell> banners = {
      {"banner: running, EN", centred(banner(runningProgress(""), TarnLanguage::en, false))},
      {"banner: running, critical, TR", centred(banner(runningProgress("critical"), TarnLanguage::tr, false))},
      {"banner: completed, EN", centred(banner(completedProgress(), TarnLanguage::en, false))},
      {"banner: stopped, warning, TR", centred(banner(stoppedProgress(), TarnLanguage::tr, false))},
      {"banner: compact running, EN", centred(banner(runningProgress("warning"), TarnLanguage::en, true))},
      {"banner: compact completed, TR", centred(banner(completedProgress(), TarnLanguage::tr, true))},
      {"banner: running, AR right to left", centred(rtl(banner(runningProgress(""), TarnLanguage::ar, false)))},
      {"banner: compact, AR right to left", centred(rtl(banner(runningProgress(""), TarnLanguage::ar, true)))},
  };
  // Everything except the frozen count keeps its default, so the strip gets only the number it is
  // meant to show.
  tarn::TarnVirtualMemorySummary frozen;
  frozen.frozenAppCount = 3;
  tarn::QuarnelLiveStatus problems;
  problems.problematicCount = 2;
  // withData supplies both statuses or neither; a strip with just one of them is not covered by
  // these cells.
  const auto strip = [&](TarnSuiteApp current, bool withData, TarnLanguage l, bool compact) {
    return tarn::TarnSuiteQuickActionsStrip(current, withData ? std::optional(frozen) : std::nullopt,
                                            withData ? std::optional(problems) : std::nullopt, l, compact, nullptr,
                                            present)
        .body();
  };
  const std::vector<gallery::GalleryCell> strips = {
      {"strip: studio bar, live counts, EN", centred(strip(TarnSuiteApp::strevio, true, TarnLanguage::en, false))},
      {"strip: studio bar, no data, TR", centred(strip(TarnSuiteApp::strevio, false, TarnLanguage::tr, false))},
      {"strip: studio bar inside Norvik, EN", centred(strip(TarnSuiteApp::norvik, true, TarnLanguage::en, false))},
      {"strip: compact, live counts, EN", centred(strip(TarnSuiteApp::strevio, true, TarnLanguage::en, true))},
      {"strip: compact, TR", centred(strip(TarnSuiteApp::strevio, true, TarnLanguage::tr, true))},
      {"strip: studio bar, AR right to left",
       centred(rtl(strip(TarnSuiteApp::strevio, true, TarnLanguage::ar, false)))},
  };
  // The 7 pills in 3 columns take (7 + 2) / 3 = 3 rows, the last holding a single cell.
  bool ok = gallery::writeViewSheet(folder + "/suite-views-pill.png", pills, {470, 40}, 3);
  // The call stands to the left of && so that it runs even when ok is already false. If the card
  // sheet fails, the banner and strip sheets are still written and the result is false.
  ok = gallery::writeViewSheet(folder + "/suite-views-card.png", cards, {640, 430}, 2) && ok;
  ok = gallery::writeViewSheet(folder + "/suite-views-banner.png", banners, {620, 170}, 2) && ok;
  ok = gallery::writeViewSheet(folder + "/suite-views-strip.png", strips, {1180, 44}, 1) && ok;
  return ok;
}

// The plain function converts to a SheetWriter, and one registered name covers all four files.
const gallery::GallerySheetRegistration registration("suite-views", writeSheets);

}  // namespace
