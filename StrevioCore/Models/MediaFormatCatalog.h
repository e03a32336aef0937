#pragma once
// The one list of media formats the player opens (25 video, 24 audio), the extension sets derived from
// it, the playlist, subtitle and incomplete-download extensions, and the type identifiers that open
// panels and default-player registration work with. Every list and set is built once, on first use,
// and is read-only afterwards, so any thread may use them without locking.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Types/UTType.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/MediaFormatCategory.h"
#include "StrevioCore/Models/MediaFormatSpec.h"

namespace strevio::MediaFormatCatalog {

using ExtensionSet = std::set<std::string, std::less<>>;

// The player application's bundle identifier.
inline constexpr std::string_view strevioBundleID = "com.veyra.strevio";

const std::vector<MediaFormatSpec>& videoSpecs();
const std::vector<MediaFormatSpec>& audioSpecs();
// videoSpecs() followed by audioSpecs().
const std::vector<MediaFormatSpec>& allSpecs();

// Lower-case extensions without a dot.
// The video specs' extensions plus "qt" and "mpe", which have no spec of their own.
const ExtensionSet& videoExtensions();
const ExtensionSet& audioExtensions();
// Video and audio together plus "m3u8" (of the playlists only HLS plays).
const ExtensionSet& allPlayableExtensions();
const ExtensionSet& playlistExtensions();
const ExtensionSet& subtitleExtensions();
// The same set object as the preflight engine's incomplete-download wrapper extensions.
const ExtensionSet& incompleteDownloadExtensions();

// The specs of allSpecs() in those categories, in catalog order.
std::vector<MediaFormatSpec> specs(const std::set<MediaFormatCategory>& categories);

// Dots at both ends are removed and the rest lower-cased before the membership test: ".MKV", "mkv."
// and "..mp4" are video extensions; "" and "." are nothing.
bool isVideoExtension(std::string_view extension);
bool isAudioExtension(std::string_view extension);
bool isPlaylistExtension(std::string_view extension);
bool isSubtitleExtension(std::string_view extension);

// Video always; audio only when includeAudio is set.
bool isSupportedQuickPreviewExtension(std::string_view extension, bool includeAudio);
// A file URL that is not a folder path, judged by the extension beneath a download wrapper
// (movie.mkv.part counts as "mkv"); false when something exists there and is a folder. A file that does
// not exist (yet) is accepted.
bool isSupportedQuickPreviewURL(const platform::Url& url, bool includeAudio);

// The content type of a spec, never absent: the declared type of its extension, else the type of its
// preferred identifier, else the dynamic type of its extension, else the generic audio or movie type.
// The default-player service exposes this as its own resolveUTType.
platform::UTType resolveUTType(const MediaFormatSpec& spec);

struct UTIGroup {
  platform::UTType uti;
  std::vector<MediaFormatSpec> specs;
};
// Specs grouped by the lower-cased identifier of their resolved type, groups in order of first
// appearance, specs in input order; a group's type is the one resolved for its first spec.
std::vector<UTIGroup> uniqueResolvedUTIGroups(const std::vector<MediaFormatSpec>& specs);

// The content types open panels accept, no identifier twice: the generic media, JSON and text types,
// every spec's type, the playlist, subtitle and download-wrapper extensions' types, "qt", and data.
std::vector<platform::UTType> openPanelAllowedContentTypes();

}  // namespace strevio::MediaFormatCatalog
