/*
 * Stores a format's three fields and lower-cases the extension once, at construction, so that
 * equality, hashing and the label work on one spelling. The identifier is kept as given.
 */
#include "StrevioCore/Models/MediaFormatSpec.h"

#include <utility>

#include "Platform/Foundation/HashCombine.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio {

MediaFormatSpec::MediaFormatSpec(std::string_view ext, MediaFormatCategory category, std::string preferredUTI)
    : ext_(platform::UnicodeText::lowercased(ext)), category_(category), preferredUTI_(std::move(preferredUTI)) {}

std::string MediaFormatSpec::displayLabel() const { return "." + ext_; }

}  // namespace strevio

// Covers the same three fields as operator==, so equal specs hash equally.
std::size_t std::hash<strevio::MediaFormatSpec>::operator()(const strevio::MediaFormatSpec& spec) const noexcept {
  std::size_t seed = std::hash<std::string>{}(spec.ext());
  platform::hashCombine(seed, std::hash<strevio::MediaFormatCategory>{}(spec.category()));
  platform::hashCombine(seed, std::hash<std::string>{}(spec.preferredUTI()));
  return seed;
}
