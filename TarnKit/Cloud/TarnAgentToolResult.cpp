/*
 * Stores a tool's outcome and compares two of them, checking the cheap flags first and normalizing
 * the outputs to NFC only when their bytes differ.
 */
#include "TarnKit/Cloud/TarnAgentToolResult.h"

#include <utility>

#include "Platform/Text/UnicodeText.h"

namespace tarn {

TarnAgentToolResult::TarnAgentToolResult(bool ok, std::string output, bool requiresHumanAction)
    : ok_(ok), output_(std::move(output)), requiresHumanAction_(requiresHumanAction) {}

bool operator==(const TarnAgentToolResult& a, const TarnAgentToolResult& b) {
  return a.ok_ == b.ok_ && a.requiresHumanAction_ == b.requiresHumanAction_ &&
         (a.output_ == b.output_ || platform::UnicodeText::nfc(a.output_) == platform::UnicodeText::nfc(b.output_));
}

}  // namespace tarn
