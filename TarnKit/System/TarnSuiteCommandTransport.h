#pragma once
// The way a suite command travelled: through the target's command-line tool (named by the tool's last
// path component), as an envelope to the running target, as an envelope with the target started, or
// not at all.
#include <string>

namespace tarn {

struct TarnSuiteCommandTransport {
  enum class Route { cli, liveDaemonSilentIPC, guiLaunch, unavailable };

  Route route = Route::unavailable;
  // Only meaningful for the cli route; empty otherwise.
  std::string binaryName;

  static TarnSuiteCommandTransport cli(std::string binaryName) { return {Route::cli, std::move(binaryName)}; }
  static TarnSuiteCommandTransport liveDaemonSilentIPC() { return {Route::liveDaemonSilentIPC, {}}; }
  static TarnSuiteCommandTransport guiLaunch() { return {Route::guiLaunch, {}}; }
  static TarnSuiteCommandTransport unavailable() { return {Route::unavailable, {}}; }

  friend bool operator==(const TarnSuiteCommandTransport& a, const TarnSuiteCommandTransport& b) {
    return a.route == b.route && (a.route != Route::cli || a.binaryName == b.binaryName);
  }
};

}  // namespace tarn
