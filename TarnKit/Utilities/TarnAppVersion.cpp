/*
 * Reads an application's version and build texts from its bundle, then formats them for display or
 * parses the version.
 */
#include "TarnKit/Utilities/TarnAppVersion.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {
namespace {

std::string infoText(const platform::Bundle& bundle, const std::string& key, const std::string& fallback) {
  const auto& info = bundle.infoDictionary();
  const auto found = info.find(key);
  if (found == info.end()) return fallback;
  // Null when the value is not text, hence the test before it is dereferenced.
  const auto* text = found->second.get<std::string>();
  if (text == nullptr) return fallback;
  std::string trimmed = platform::UnicodeText::trimmingWhitespaceAndNewlines(*text);
  // Emptiness is tested after trimming: " 1.2.0 " gives "1.2.0", while blanks alone give the
  // fallback.
  return trimmed.empty() ? fallback : trimmed;
}

}  // namespace

TarnAppVersion TarnAppVersion::current(const platform::Bundle& bundle, const std::string& fallbackVersion,
                                       const std::string& fallbackBuild) {
  // Each key falls back on its own, so a real version can stand beside a fallback build.
  return TarnAppVersion{infoText(bundle, "CFBundleShortVersionString", fallbackVersion),
                        infoText(bundle, "CFBundleVersion", fallbackBuild)};
}

std::string TarnAppVersion::tag() const { return "v" + shortVersion; }

std::string TarnAppVersion::detailedDisplay() const { return "v" + shortVersion + " (" + buildNumber + ")"; }

std::optional<TarnSemVer> TarnAppVersion::semVer() const { return TarnSemVer::parsing(shortVersion); }

}  // namespace tarn
