/*
 * Answers questions about the suite's applications from one constant table, and finds, activates
 * or opens them. Names and symbols come from the entry at the enum's index. The bundle identifier
 * and the bundle's file name are derived from the display name, so renaming an entry also changes
 * where it is looked for and which running copy matches. Running copies are recognised by matches,
 * which both isRunning and launch use, and launch looks at them before it looks at the disk. The
 * JSON functions go through the same display names.
 */
#include "TarnKit/System/TarnSuiteApp.h"

#include <sys/stat.h>

#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn::TarnSuiteApps {
namespace {

struct Entry {
  TarnSuiteApp app;
  std::string_view rawValue;
  std::string_view symbolName;
};

// The order must be that of the enum, because entry() indexes by the enum's value without looking
// at the app field. The size comes from allCases: one row too many does not compile, but one too
// few compiles and leaves a last row with empty texts.
constexpr std::array<Entry, allCases.size()> entries = {{
    {TarnSuiteApp::quarnel, "Quarnel", "xmark.octagon.fill"},
    {TarnSuiteApp::norvik, "Norvik", "memorychip.fill"},
    {TarnSuiteApp::pardane, "Pardane", "waveform.path.ecg"},
    {TarnSuiteApp::yelbrin, "Yelbrin", "antenna.radiowaves.left.and.right"},
    {TarnSuiteApp::mendrel, "Mendrel", "sparkles"},
    {TarnSuiteApp::umbrast, "Umbrast", "cup.and.saucer.fill"},
    {TarnSuiteApp::sandrik, "Sandrik", "timer"},
    {TarnSuiteApp::tolvern, "Tolvern", "checklist.checked"},
    {TarnSuiteApp::elvrand, "Elvrand", "paperplane.fill"},
    {TarnSuiteApp::westrin, "Westrin", "arrow.left.arrow.right.circle.fill"},
    {TarnSuiteApp::delphane, "Delphane", "arrow.down.circle.fill"},
    {TarnSuiteApp::carvoss, "Carvoss", "arrow.down.to.line.circle.fill"},
    {TarnSuiteApp::sovrel, "Sovrel", "camera.aperture"},
    {TarnSuiteApp::rusmere, "Rusmere", "bolt.batteryblock.fill"},
    {TarnSuiteApp::rivolet, "Rivolet", "rectangle.topthird.inset.filled"},
    {TarnSuiteApp::varnel, "Varnel", "slider.horizontal.2.square.on.square"},
    {TarnSuiteApp::bramwick, "Bramwick", "waveform.and.mic"},
    {TarnSuiteApp::strevio, "Strevio", "play.rectangle.on.rectangle.fill"},
    {TarnSuiteApp::amblest, "Amblest", "network.badge.shield.half.filled"},
    {TarnSuiteApp::fyrell, "Fyrell", "terminal.fill"},
    {TarnSuiteApp::belquin, "Belquin", "shield.lefthalf.filled"},
    {TarnSuiteApp::zorrick, "Zorrick", "lock.shield.fill"},
    {TarnSuiteApp::lumbrec, "Lumbrec", "point.3.connected.trianglepath.dotted"},
    {TarnSuiteApp::kelvish, "Kelvish", "magnifyingglass.circle.fill"},
    {TarnSuiteApp::yolvane, "Yolvane", "book.pages.fill"},
    {TarnSuiteApp::cressil, "Cressil", "waveform.path"},
    {TarnSuiteApp::dulrimo, "Dulrimo", "scribble.variable"},
    {TarnSuiteApp::alcrinth, "Alcrinth", "music.note.list"},
    {TarnSuiteApp::valdren, "Valdren", "iphone.and.arrow.forward"},
    {TarnSuiteApp::zandric, "Zandric", "slider.horizontal.3"},
    {TarnSuiteApp::arventa, "Arventa", "brain.head.profile"},
    {TarnSuiteApp::bristane, "Bristane", "envelope.badge.shield.half.filled.fill"},
    {TarnSuiteApp::gilvane, "Gilvane", "cylinder.split.1x2.fill"},
    {TarnSuiteApp::harbrel, "Harbrel", "server.rack"},
    {TarnSuiteApp::irwend, "Irwend", "key.viewfinder"},
    {TarnSuiteApp::jovrel, "Jovrel", "shippingbox.fill"},
    {TarnSuiteApp::lestrom, "Lestrom", "arrow.triangle.branch"},
    {TarnSuiteApp::kalvern, "Kalvern", "externaldrive.fill.badge.checkmark"},
    {TarnSuiteApp::calvrin, "Calvrin", "tablecells.fill"},
    {TarnSuiteApp::mordane, "Mordane", "checkerboard.shield"},
    {TarnSuiteApp::nimbrel, "Nimbrel", "desktopcomputer.and.macbook"},
    {TarnSuiteApp::eskerin, "Eskerin", "camera.filters"},
    {TarnSuiteApp::pelwick, "Pelwick", "iphone.gen3.radiowaves.left.and.right"},
    {TarnSuiteApp::quinvale, "Quinvale", "externaldrive.badge.timemachine"},
    {TarnSuiteApp::raddick, "Raddick", "stethoscope"},
    {TarnSuiteApp::sarvel, "Sarvel", "checkmark.shield.fill"},
    {TarnSuiteApp::dorvell, "Dorvell", "folder.fill.badge.gearshape"},
    {TarnSuiteApp::tindrel, "Tindrel", "externaldrive.badge.checkmark"},
    {TarnSuiteApp::esquel, "Esquel", "bubble.left.and.bubble.right.fill"},
    {TarnSuiteApp::yarvik, "Yarvik", "arrow.down.app.fill"},
    {TarnSuiteApp::verrin, "Verrin", "xmark.bin.fill"},
    {TarnSuiteApp::lindquel, "Lindquel", "menubar.dock.rectangle"},
    {TarnSuiteApp::brevane, "Brevane", "checkmark.shield.fill"},
}};

// A value cast from a number outside the enum's cases would read past the table.
const Entry& entry(TarnSuiteApp app) { return entries[static_cast<std::size_t>(app)]; }

// Case-insensitive equality in the root locale's case mapping.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Equal bytes need no case mapping, which spares making two lower-cased copies.
  if (a == b) return true;
  return platform::UnicodeText::lowercased(a) == platform::UnicodeText::lowercased(b);
}

bool pathExists(const std::string& path) {
  // stat follows symbolic links, so a link whose target is gone counts as missing, and so does a
  // path that cannot be examined for lack of permission.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string_view rawValue(TarnSuiteApp app) { return entry(app).rawValue; }

std::optional<TarnSuiteApp> fromRawValue(std::string_view text) {
  for (const auto& candidate : entries) {
    if (candidate.rawValue == text) return candidate.app;
  }
  return std::nullopt;
}

// The display names in the table are plain ASCII, so lowering ASCII letters is enough.
std::string bundleIdentifier(TarnSuiteApp app) { return "com.veyra." + platform::AsciiText::lowercased(rawValue(app)); }

std::string_view symbolName(TarnSuiteApp app) { return entry(app).symbolName; }

std::optional<platform::Url> installedURL(TarnSuiteApp app, std::string_view systemDirectory) {
  const std::string bundleName = std::string(rawValue(app)) + ".app";
  const std::string candidates[] = {
      platform::FilePaths::appending(
          platform::FilePaths::appending(platform::FilePaths::homeDirectory(), "Applications"), bundleName),
      platform::FilePaths::appending(systemDirectory, bundleName),
  };
  for (const auto& candidate : candidates) {
    // The URL is marked as a directory even if a plain file of that name was found.
    if (pathExists(candidate)) return platform::Url::fileURL(candidate, true);
  }
  return std::nullopt;
}

// Nothing is cached: each call looks at the disk again.
bool isInstalled(TarnSuiteApp app, std::string_view systemDirectory) {
  return installedURL(app, systemDirectory).has_value();
}

bool matches(TarnSuiteApp app, const platform::RunningApplication& running) {
  // An identifier that is absent or different does not settle it: the name is still compared, so a
  // copy with another identifier but the same display name counts as this application.
  if (running.bundleIdentifier && equalsIgnoringCase(*running.bundleIdentifier, bundleIdentifier(app))) return true;
  return running.localizedName && equalsIgnoringCase(*running.localizedName, rawValue(app));
}

bool isRunning(TarnSuiteApp app, const platform::ApplicationWorkspace& workspace) {
  for (const auto& running : workspace.runningApplications()) {
    if (matches(app, running)) return true;
  }
  return false;
}

bool launch(TarnSuiteApp app, platform::ApplicationWorkspace& workspace, std::string_view systemDirectory) {
  for (const auto& running : workspace.runningApplications()) {
    // Only the first match is activated; if that fails, the result is false and the installed copy
    // is not opened.
    if (!matches(app, running)) continue;
    // A copy that runs is never started again; whether it came to the front is the answer.
    return workspace.activate(running);
  }
  const auto url = installedURL(app, systemDirectory);
  if (!url) return false;
  // Started without waiting for the start to succeed.
  workspace.openApplication(url->path(), true);
  return true;
}

nlohmann::json toJson(TarnSuiteApp app) { return std::string(rawValue(app)); }

TarnSuiteApp fromJson(const nlohmann::json& value, const std::string& path) {
  // Stands in front of the message when no path is given, as in "value: expected an application
  // name, found 7".
  const std::string where = path.empty() ? std::string("value") : path;
  if (!value.is_string())
    throw platform::JsonDecodingError(where + ": expected an application name, found " + value.dump());
  // The type check above must come first, as get_ref throws the JSON library's own exception for a
  // value that is not a string.
  const auto app = fromRawValue(value.get_ref<const std::string&>());
  if (!app)
    throw platform::JsonDecodingError(where + ": cannot initialize TarnSuiteApp from invalid value " + value.dump());
  return *app;
}

}  // namespace tarn::TarnSuiteApps
