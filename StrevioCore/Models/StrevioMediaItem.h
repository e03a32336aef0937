#pragma once
// The player's record of one playable source, a local file or a network stream: what the playlist,
// the recent list and the library hold and what the playback controller loads.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Url/Url.h"

namespace strevio {

class StrevioMediaItem {
 public:
  // Cleans its input: the title is trimmed and, when absent or blank, inferred from the address; an
  // absent stream flag is true exactly for http and https addresses; non-finite or negative times
  // become 0. New entries pass a fresh UUID and the current time.
  StrevioMediaItem(platform::Uuid id, std::optional<std::string> title, platform::Url url,
                   std::optional<bool> isRemoteStream, double durationSeconds, double lastPositionSeconds,
                   platform::Date addedAt);

  const platform::Uuid& id() const { return id_; }

  // Later changes are stored as written, not cleaned again.
  std::string title;
  platform::Url url;
  bool isRemoteStream;
  double durationSeconds;
  double lastPositionSeconds;
  platform::Date addedAt;

  // A display title from the address: the last path component without its extension (and without an
  // incomplete-download wrapper plus the extension beneath it), percent-decoded once and trimmed; else
  // the host; else the whole address.
  static std::string inferTitle(const platform::Url& url);
  // What identifies the media itself, the media key of the library: for a file address its standardized,
  // percent-decoded path in composed form (NFC), so that canonically equivalent names are one key; for
  // any other address its absolute string, letter case included. A decoded path that is no UTF-8 text
  // (a Latin-1 name) keys as "file://" and the path percent-encoded, escapes in upper case: that text is
  // always writable, differs for every such path and equals no decoded path (those begin with "/").
  static std::string canonicalKey(const platform::Url& url);
  std::string canonicalKey() const { return canonicalKey(url); }

  nlohmann::json toJson() const;
  // Strict: all seven keys required with the right types; values kept as stored (no trimming, clamping
  // or derivation). Throws platform::JsonDecodingError.
  static StrevioMediaItem fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const StrevioMediaItem&, const StrevioMediaItem&) = default;

 private:
  struct Unsanitised {};
  StrevioMediaItem(Unsanitised, platform::Uuid id, std::string title, platform::Url url, bool isRemoteStream,
                   double durationSeconds, double lastPositionSeconds, platform::Date addedAt);

  platform::Uuid id_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::StrevioMediaItem> {
  std::size_t operator()(const strevio::StrevioMediaItem& item) const noexcept;
};
