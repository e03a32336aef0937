#pragma once
// One media format the player opens: its file extension, whether it is video or audio, and the type
// identifier preferred for it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "StrevioCore/Models/MediaFormatCategory.h"

namespace strevio {

class MediaFormatSpec {
 public:
  // The extension is stored lower-cased ("MKV" becomes "mkv"); it is given without a dot.
  MediaFormatSpec(std::string_view ext, MediaFormatCategory category, std::string preferredUTI);

  const std::string& ext() const { return ext_; }
  MediaFormatCategory category() const { return category_; }
  const std::string& preferredUTI() const { return preferredUTI_; }
  // The identity of a spec is its extension.
  const std::string& id() const { return ext_; }
  // ".mkv"
  std::string displayLabel() const;

  friend bool operator==(const MediaFormatSpec&, const MediaFormatSpec&) = default;

 private:
  std::string ext_;
  MediaFormatCategory category_;
  std::string preferredUTI_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::MediaFormatSpec> {
  std::size_t operator()(const strevio::MediaFormatSpec& spec) const noexcept;
};
