#pragma once
// A named position inside one media item.
#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"

namespace strevio {

class MediaBookmark {
 public:
  // A non-finite or negative timestamp becomes 0; the label is trimmed of white space and line breaks, and
  // a blank label becomes the clock text of the timestamp.
  MediaBookmark(platform::Uuid id, double timestampSeconds, std::string label, platform::Date createdAt);

  const platform::Uuid& id() const { return id_; }

  // Later changes are stored as written, not cleaned again.
  double timestampSeconds;
  std::string label;
  platform::Date createdAt;

  nlohmann::json toJson() const;
  // Strict: all four keys required with the right types; values kept as stored (no trimming, clamping or
  // default label). Throws platform::JsonDecodingError.
  static MediaBookmark fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const MediaBookmark&, const MediaBookmark&) = default;

 private:
  struct Unsanitised {};
  MediaBookmark(Unsanitised, platform::Uuid id, double timestampSeconds, std::string label, platform::Date createdAt);

  platform::Uuid id_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::MediaBookmark> {
  std::size_t operator()(const strevio::MediaBookmark& bookmark) const noexcept;
};
