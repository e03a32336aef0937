#pragma once
// The suite applications that take part in suite telemetry and suite commands: display names (the raw
// values, which are also their JSON form), bundle identifiers, icon symbols, where each is installed,
// whether it runs, and bringing it to the front or starting it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Url/Url.h"
#include "Platform/Workspace/ApplicationWorkspace.h"

namespace tarn {

enum class TarnSuiteApp {
  quarnel,
  norvik,
  pardane,
  yelbrin,
  mendrel,
  umbrast,
  sandrik,
  tolvern,
  elvrand,
  westrin,
  delphane,
  carvoss,
  sovrel,
  rusmere,
  rivolet,
  varnel,
  bramwick,
  strevio,
  amblest,
  fyrell,
  belquin,
  zorrick,
  lumbrec,
  kelvish,
  yolvane,
  cressil,
  dulrimo,
  alcrinth,
  valdren,
  zandric,
  arventa,
  bristane,
  gilvane,
  harbrel,
  irwend,
  jovrel,
  lestrom,
  kalvern,
  calvrin,
  mordane,
  nimbrel,
  eskerin,
  pelwick,
  quinvale,
  raddick,
  sarvel,
  dorvell,
  tindrel,
  esquel,
  yarvik,
  verrin,
  lindquel,
  brevane,
};

namespace TarnSuiteApps {

inline constexpr std::array<TarnSuiteApp, 53> allCases = {
    TarnSuiteApp::quarnel,  TarnSuiteApp::norvik,  TarnSuiteApp::pardane,  TarnSuiteApp::yelbrin,
    TarnSuiteApp::mendrel,  TarnSuiteApp::umbrast, TarnSuiteApp::sandrik,  TarnSuiteApp::tolvern,
    TarnSuiteApp::elvrand,  TarnSuiteApp::westrin, TarnSuiteApp::delphane, TarnSuiteApp::carvoss,
    TarnSuiteApp::sovrel,   TarnSuiteApp::rusmere, TarnSuiteApp::rivolet,  TarnSuiteApp::varnel,
    TarnSuiteApp::bramwick, TarnSuiteApp::strevio, TarnSuiteApp::amblest,  TarnSuiteApp::fyrell,
    TarnSuiteApp::belquin,  TarnSuiteApp::zorrick, TarnSuiteApp::lumbrec,  TarnSuiteApp::kelvish,
    TarnSuiteApp::yolvane,  TarnSuiteApp::cressil, TarnSuiteApp::dulrimo,  TarnSuiteApp::alcrinth,
    TarnSuiteApp::valdren,  TarnSuiteApp::zandric, TarnSuiteApp::arventa,  TarnSuiteApp::bristane,
    TarnSuiteApp::gilvane,  TarnSuiteApp::harbrel, TarnSuiteApp::irwend,   TarnSuiteApp::jovrel,
    TarnSuiteApp::lestrom,  TarnSuiteApp::kalvern, TarnSuiteApp::calvrin,  TarnSuiteApp::mordane,
    TarnSuiteApp::nimbrel,  TarnSuiteApp::eskerin, TarnSuiteApp::pelwick,  TarnSuiteApp::quinvale,
    TarnSuiteApp::raddick,  TarnSuiteApp::sarvel,  TarnSuiteApp::dorvell,  TarnSuiteApp::tindrel,
    TarnSuiteApp::esquel,   TarnSuiteApp::yarvik,  TarnSuiteApp::verrin,   TarnSuiteApp::lindquel,
    TarnSuiteApp::brevane,
};

// The display name.
std::string_view rawValue(TarnSuiteApp app);
inline std::string_view id(TarnSuiteApp app) { return rawValue(app); }
// The display name exactly, letter case included.
std::optional<TarnSuiteApp> fromRawValue(std::string_view rawValue);
// "com.veyra." + the display name in lower case.
std::string bundleIdentifier(TarnSuiteApp app);
std::string_view symbolName(TarnSuiteApp app);

// Where applications are looked up: the home folder's "Applications" first, then the system's.
inline constexpr std::string_view systemApplicationsDirectory = "/Applications";
// The first of "<home>/Applications/<name>.app" and "<system>/<name>.app" that exists (a file counts).
std::optional<platform::Url> installedURL(TarnSuiteApp app,
                                          std::string_view systemDirectory = systemApplicationsDirectory);
bool isInstalled(TarnSuiteApp app, std::string_view systemDirectory = systemApplicationsDirectory);

// A running application is this one when its bundle identifier equals ours ignoring case, or, failing
// that, when its name equals the display name ignoring case.
bool matches(TarnSuiteApp app, const platform::RunningApplication& running);
bool isRunning(TarnSuiteApp app,
               const platform::ApplicationWorkspace& workspace = platform::ApplicationWorkspace::shared());
// Activates the first running copy (true when the desktop could ask it to come to the front, never
// starting a second copy); otherwise opens the installed copy, activating it, without waiting for it
// to start (true); false when it neither runs nor is installed.
bool launch(TarnSuiteApp app, platform::ApplicationWorkspace& workspace = platform::ApplicationWorkspace::shared(),
            std::string_view systemDirectory = systemApplicationsDirectory);

// The raw value as a JSON string.
nlohmann::json toJson(TarnSuiteApp app);
// Throws platform::JsonDecodingError for anything but a string that is exactly one raw value.
TarnSuiteApp fromJson(const nlohmann::json& value, const std::string& path = "");

}  // namespace TarnSuiteApps
}  // namespace tarn

template <>
struct std::hash<tarn::TarnSuiteApp> {
  std::size_t operator()(tarn::TarnSuiteApp app) const noexcept {
    return std::hash<std::string_view>{}(tarn::TarnSuiteApps::rawValue(app));
  }
};
