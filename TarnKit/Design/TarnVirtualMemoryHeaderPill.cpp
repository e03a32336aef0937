/*
 * Draws a tappable capsule from one memory summary. Tint, symbol and title are each derived from
 * the summary when body() runs, then combined into the label of a button. The button keeps a copy
 * of the pill and calls tap(), which prefers the host's function over launching the application
 * through the port.
 */
#include "TarnKit/Design/TarnVirtualMemoryHeaderPill.h"

#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnSuiteColors.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

using namespace platform::ui;

TarnVirtualMemoryHeaderPill::TarnVirtualMemoryHeaderPill(TarnVirtualMemorySummary summary, TarnLanguage language,
                                                         std::function<void()> onTap,
                                                         std::shared_ptr<TarnSuiteActionPort> port)
    : summary_(std::move(summary)), language_(language), onTap_(std::move(onTap)), port_(std::move(port)) {}

TarnTintedColor TarnVirtualMemoryHeaderPill::tint() const {
  // The checks run from strongest to weakest. Active expansion hides a "warning" pressure: with a
  // pool open and pressure at "warning" the pill is violet, and only "critical" overrides that.
  if (summary_.pressureLevel == "critical") return {TarnGlassTokens::danger, "danger"};
  if (summary_.isNorvikVirtualExpansionActive()) return {TarnSuiteColors::violet, "accentViolet"};
  if (summary_.pressureLevel == "warning") return {TarnGlassTokens::warning, "warning"};
  return {TarnSuiteColors::cyan, "accentCyan"};
}

std::string TarnVirtualMemoryHeaderPill::symbolName() const {
  // Follows the expansion alone, not the pressure, so a critical machine with an active pool shows
  // the drive symbol in the danger colour.
  return summary_.isNorvikVirtualExpansionActive() ? "externaldrive.badge.timemachine" : "memorychip";
}

std::string TarnVirtualMemoryHeaderPill::title() const {
  const std::string base = tarnText("VM", "Sanal Bellek", language_);
  const std::string badge = summary_.compactBadgeText();
  // A badge text of "4 GB" gives "VM: 4 GB". The "ON" ending is the same in both languages, so
  // Turkish reads "Sanal Bellek ON".
  return badge.empty() ? base + " ON" : base + ": " + badge;
}

std::string TarnVirtualMemoryHeaderPill::helpText() const {
  return tarnText("Virtual Memory active — click to open Norvik",
                  "Sanal Bellek aktif — Norvik ile yönetmek için tıklayın", language_);
}

void TarnVirtualMemoryHeaderPill::tap() const {
  // The host's function replaces the launch and does not come before it: a host that sets one and
  // still wants the application opened must do that itself. With neither a function nor a port, a
  // tap does nothing.
  if (onTap_) {
    onTap_();
    return;
  }
  if (port_) port_->launch(TarnSuiteApp::norvik);
}

View TarnVirtualMemoryHeaderPill::body() const {
  // Taken once, so the dot, the text, the fill at 0.2 and the outline at 0.45 share one colour and
  // token.
  const TarnTintedColor t = tint();
  const View label = HStack({Capsule(t.color).frame(6, 6).foreground(t.color, t.token),
                             Symbol(symbolName(), ViewFont::system(10, 600)),
                             Text(title()).font(ViewFont::system(11, 600, ViewFont::Design::monospaced)).lineLimit(1)},
                            5, VerticalAlignment::center)
                         .padding(platform::EdgeInsets{4, 9, 4, 9})
                         .background(Capsule(t.opacity(0.2)).foreground(t.color, t.token))
                         .overlay(Capsule(std::nullopt, t.opacity(0.45), 1).foreground(t.color, t.token))
                         .foreground(t.color, t.token);
  // The action holds copies: the host may drop the pill while the tap is handled.
  const TarnVirtualMemoryHeaderPill self = *this;
  return Button(label, [self] { self.tap(); }).help(helpText());
}

}  // namespace tarn
