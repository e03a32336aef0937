#pragma once
// Names of files that a browser, download manager or torrent client is still writing: "film.mkv.part",
// "clip.mp4.crdownload". The wrapper extension hides the real one, which is what players and titles need.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "Platform/Url/Url.h"

namespace strevio {

struct UnwrappedFilename {
  bool isIncompleteExtension = false;
  // The wrapper, lower case ("part").
  std::optional<std::string> wrapperExtension;
  // The lower-case extension beneath the wrapper, or the file's own extension when there is none;
  // absent when empty.
  std::optional<std::string> underlyingExtension;

  friend bool operator==(const UnwrappedFilename&, const UnwrappedFilename&) = default;
};

namespace IncompleteDownloadFilename {

// "part", "!qb", "!ut", "!bt", "crdownload", "download", "incomplete", "partial", "bc!", "tmp",
// "downloading", "opdownload"; built once, read-only afterwards.
const std::set<std::string, std::less<>>& wrapperExtensions();

// Movie.MKV.PART gives (true, "part", "mkv"); movie.part (true, "part", absent); song.flac
// (false, absent, "flac"); README (false, absent, absent).
UnwrappedFilename unwrap(const platform::Url& url);

}  // namespace IncompleteDownloadFilename
}  // namespace strevio
