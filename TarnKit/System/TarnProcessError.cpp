/*
 * Builds process errors through three factories and words them in a single place, describe. The
 * constructor uses it to fix the text of what(), and errorDescription calls it again on the stored
 * fields, so that text follows a later change of language.
 */
#include "TarnKit/System/TarnProcessError.h"

#include <utility>

#include <fmt/format.h>

#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {
namespace {

std::string describe(TarnProcessError::Case errorCase, const std::string& name, int32_t code,
                     const std::string& stderr) {
  switch (errorCase) {
    case TarnProcessError::Case::binaryNotFound:
      return tarnText("Required executable '" + name + "' was not found.", "Gerekli '" + name + "' aracı bulunamadı.");
    case TarnProcessError::Case::nonZeroExit: {
      // The tool's own words, untranslated; the fallback is not translated either.
      std::string text = platform::UnicodeText::trimmingWhitespaceAndNewlines(stderr);
      // Error text of nothing but whitespace counts as none: a lone newline with code 2 gives
      // "Process exited with code 2."
      if (!text.empty()) return text;
      return fmt::format("Process exited with code {}.", code);
    }
    case TarnProcessError::Case::cancelled:
      return tarnText("Operation cancelled.", "İşlem iptal edildi.");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace

// The base is initialised before the members, so describe reads the name and error text before
// they are moved from.
TarnProcessError::TarnProcessError(Case errorCase, std::string name, int32_t code, std::string stderr)
    : std::runtime_error(describe(errorCase, name, code, stderr)),
      case_(errorCase),
      name_(std::move(name)),
      code_(code),
      stderr_(std::move(stderr)) {}

TarnProcessError TarnProcessError::binaryNotFound(std::string name) {
  return TarnProcessError(Case::binaryNotFound, std::move(name), 0, "");
}

TarnProcessError TarnProcessError::nonZeroExit(int32_t code, std::string stderr) {
  return TarnProcessError(Case::nonZeroExit, "", code, std::move(stderr));
}

TarnProcessError TarnProcessError::cancelled() { return TarnProcessError(Case::cancelled, "", 0, ""); }

std::string TarnProcessError::errorDescription() const { return describe(case_, name_, code_, stderr_); }

}  // namespace tarn
