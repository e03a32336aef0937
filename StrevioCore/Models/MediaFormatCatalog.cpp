/*
 * Holds the format tables and answers questions about extensions, file URLs and content types from
 * them. The video and audio spec lists are the source: the combined list and the playable
 * extension sets are derived from them, each in a function-local static that calls the ones it
 * depends on, so initialisation order takes care of itself. Extension queries normalise their
 * argument and look it up in a set. The type functions turn specs into platform types, then group
 * them or gather them without repeats.
 */
#include "StrevioCore/Models/MediaFormatCatalog.h"

#include <algorithm>
#include <map>
#include <optional>

#include "Platform/Files/FileIO.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/IncompleteDownloadFilename.h"

namespace strevio::MediaFormatCatalog {
namespace {

// Strips dots at the ends but keeps inner ones: "..tar.gz." becomes "tar.gz". Both loops stop
// where begin meets end, so a string of dots gives an empty result instead of running out of
// range.
std::string normalizedExtension(std::string_view extension) {
  std::size_t begin = 0;
  std::size_t end = extension.size();
  while (begin < end && extension[begin] == '.') ++begin;
  while (end > begin && extension[end - 1] == '.') --end;
  return platform::UnicodeText::lowercased(extension.substr(begin, end - begin));
}

// The sets hold lower-case entries without outer dots, so the argument must be brought to that
// form before the lookup. An empty result is refused before the set is searched.
bool contains(const ExtensionSet& set, std::string_view extension) {
  const std::string normalized = normalizedExtension(extension);
  return !normalized.empty() && set.find(normalized) != set.end();
}

ExtensionSet extensionsOf(const std::vector<MediaFormatSpec>& specs) {
  ExtensionSet set;
  for (const MediaFormatSpec& spec : specs) set.insert(spec.ext());
  return set;
}

// A std::set already iterates in ascending order, so copying it out gives a sorted list.
std::vector<std::string> sorted(const ExtensionSet& set) { return {set.begin(), set.end()}; }

}  // namespace

const std::vector<MediaFormatSpec>& videoSpecs() {
  // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. The
  // returned reference stays valid until static objects are destroyed at exit.
  static const std::vector<MediaFormatSpec> specs = [] {
    // Row order is catalog order, which specs() and the grouping below pass on. Extensions may
    // share an identifier, as "mpg" and "mpeg" do; the extension must stay unique because it is
    // the spec's identity.
    const std::pair<const char*, const char*> rows[] = {
        {"mp4", "public.mpeg-4"},
        {"mov", "com.apple.quicktime-movie"},
        {"m4v", "com.apple.m4v-video"},
        {"mkv", "org.matroska.mkv"},
        {"webm", "org.webmproject.webm"},
        {"avi", "public.avi"},
        {"flv", "com.adobe.flash.video"},
        {"wmv", "com.microsoft.windows-media-wmv"},
        {"ts", "public.mpeg-2-transport-stream"},
        {"m2ts", "public.avchd-mpeg-2-transport-stream"},
        {"mts", "public.avchd-mpeg-2-transport-stream"},
        {"mpg", "public.mpeg"},
        {"mpeg", "public.mpeg"},
        {"vob", "public.dvd-vob"},
        {"ogv", "org.xiph.ogv"},
        {"3gp", "public.3gpp"},
        {"3g2", "public.3gpp2"},
        {"f4v", "com.adobe.flash.video"},
        {"asf", "com.microsoft.advanced-systems-format"},
        {"divx", "com.divx.divx"},
        {"rm", "com.real.realmedia"},
        {"rmvb", "com.real.realmedia-vbr"},
        {"mxf", "org.smpte.mxf"},
        {"m2v", "public.mpeg-2-video"},
        {"dv", "public.dv-movie"},
    };
    std::vector<MediaFormatSpec> out;
    for (const auto& [ext, uti] : rows) out.emplace_back(ext, MediaFormatCategory::video, uti);
    return out;
  }();
  return specs;
}

const std::vector<MediaFormatSpec>& audioSpecs() {
  static const std::vector<MediaFormatSpec> specs = [] {
    // As in the video table, several extensions may name one identifier: "aiff" and "aif", or
    // "ogg" and "oga".
    const std::pair<const char*, const char*> rows[] = {
        {"mp3", "public.mp3"},
        {"m4a", "com.apple.m4a-audio"},
        {"m4b", "com.apple.protected-mpeg-4-audio-b"},
        {"m4r", "com.apple.mpeg-4-ringtone"},
        {"flac", "org.xiph.flac"},
        {"wav", "com.microsoft.waveform-audio"},
        {"aac", "public.aac-audio"},
        {"alac", "com.apple.alac-audio"},
        {"aiff", "public.aiff-audio"},
        {"aif", "public.aiff-audio"},
        {"aifc", "public.aifc-audio"},
        {"caf", "com.apple.coreaudio-format"},
        {"ogg", "org.xiph.ogg-audio"},
        {"oga", "org.xiph.ogg-audio"},
        {"opus", "org.xiph.opus"},
        {"wma", "com.microsoft.windows-media-wma"},
        {"mka", "org.matroska.mka"},
        {"ac3", "public.ac3-audio"},
        {"eac3", "public.enhanced-ac3-audio"},
        {"dts", "com.dts.dts-audio"},
        {"amr", "org.3gpp.adaptive-multi-rate-audio"},
        {"ape", "com.monkeysaudio.ape"},
        {"wv", "com.wavpack.wv"},
        {"au", "public.au-audio"},
    };
    std::vector<MediaFormatSpec> out;
    for (const auto& [ext, uti] : rows) out.emplace_back(ext, MediaFormatCategory::audio, uti);
    return out;
  }();
  return specs;
}

const std::vector<MediaFormatSpec>& allSpecs() {
  static const std::vector<MediaFormatSpec> specs = [] {
    std::vector<MediaFormatSpec> out = videoSpecs();
    out.insert(out.end(), audioSpecs().begin(), audioSpecs().end());
    return out;
  }();
  return specs;
}

const ExtensionSet& videoExtensions() {
  static const ExtensionSet set = [] {
    // Extensions added here widen the extension tests but do not appear in allSpecs(), so specs()
    // and the type grouping never see them.
    ExtensionSet out = extensionsOf(videoSpecs());
    out.insert("qt");
    out.insert("mpe");
    return out;
  }();
  return set;
}

const ExtensionSet& audioExtensions() {
  static const ExtensionSet set = extensionsOf(audioSpecs());
  return set;
}

const ExtensionSet& allPlayableExtensions() {
  static const ExtensionSet set = [] {
    ExtensionSet out = videoExtensions();
    // The set drops repeats, so an extension listed in both tables would appear once.
    out.insert(audioExtensions().begin(), audioExtensions().end());
    out.insert("m3u8");
    return out;
  }();
  return set;
}

const ExtensionSet& playlistExtensions() {
  static const ExtensionSet set{"m3u", "m3u8", "pls"};
  return set;
}

const ExtensionSet& subtitleExtensions() {
  static const ExtensionSet set{"srt", "vtt", "webvtt", "ass", "ssa"};
  return set;
}

const ExtensionSet& incompleteDownloadExtensions() { return IncompleteDownloadFilename::wrapperExtensions(); }

// Walks the whole catalog and filters, so the result follows catalog order and not the order of
// the requested categories. An empty category set gives an empty list.
std::vector<MediaFormatSpec> specs(const std::set<MediaFormatCategory>& categories) {
  std::vector<MediaFormatSpec> out;
  for (const MediaFormatSpec& spec : allSpecs()) {
    if (categories.count(spec.category())) out.push_back(spec);
  }
  return out;
}

bool isVideoExtension(std::string_view extension) { return contains(videoExtensions(), extension); }
bool isAudioExtension(std::string_view extension) { return contains(audioExtensions(), extension); }
bool isPlaylistExtension(std::string_view extension) { return contains(playlistExtensions(), extension); }
bool isSubtitleExtension(std::string_view extension) { return contains(subtitleExtensions(), extension); }

// Normalises once and queries both sets directly, where isVideoExtension followed by
// isAudioExtension would normalise twice.
bool isSupportedQuickPreviewExtension(std::string_view extension, bool includeAudio) {
  const std::string normalized = normalizedExtension(extension);
  if (normalized.empty()) return false;
  if (videoExtensions().count(normalized)) return true;
  return includeAudio && audioExtensions().count(normalized);
}

// Cheap tests on the URL text come first, and the disk is read only for a name that has already
// qualified. A wrapped name such as movie.mkv.part is judged as "mkv".
bool isSupportedQuickPreviewURL(const platform::Url& url, bool includeAudio) {
  if (!url.isFileURL() || url.hasDirectoryPath()) return false;
  const UnwrappedFilename unwrapped = IncompleteDownloadFilename::unwrap(url);
  // A wrapper with no extension beneath it yields an empty string, which the extension test then
  // rejects.
  const std::string extension = unwrapped.isIncompleteExtension
                                    ? unwrapped.underlyingExtension.value_or("")
                                    : platform::UnicodeText::lowercased(url.pathExtension());
  if (!isSupportedQuickPreviewExtension(extension, includeAudio)) return false;
  // The URL text alone cannot rule out a folder: one named clip.mp4 may be given without a
  // trailing slash, so the disk has the last word.
  return !platform::FileIO::status(url.path()).isDirectory;
}

// Tries four sources from most to least specific. An undeclared type found through the extension
// is set aside while the preferred identifier is tried, and used only if that lookup finds
// nothing. The last line needs no lookup by name, which is why a result is guaranteed.
platform::UTType resolveUTType(const MediaFormatSpec& spec) {
  const std::optional<platform::UTType> fromExtension = platform::UTType::fromFilenameExtension(spec.ext());
  if (fromExtension && fromExtension->isDeclared()) return *fromExtension;
  if (auto fromIdentifier = platform::UTType::fromIdentifier(spec.preferredUTI())) return *fromIdentifier;
  if (fromExtension) return *fromExtension;
  return spec.category() == MediaFormatCategory::audio ? platform::UTType::audio() : platform::UTType::movie();
}

// The map holds positions in groups, not pointers, because push_back may reallocate the vector. If
// "mpg" and "mpeg" resolve to one type, the first opens a group and the second joins it, leaving
// one group with two specs.
std::vector<UTIGroup> uniqueResolvedUTIGroups(const std::vector<MediaFormatSpec>& specs) {
  std::vector<UTIGroup> groups;
  std::map<std::string, std::size_t, std::less<>> groupIndexByKey;
  for (const MediaFormatSpec& spec : specs) {
    platform::UTType type = resolveUTType(spec);
    // Built before type is moved into a new group below; reading the identifier after the move
    // would be wrong.
    std::string key = platform::UnicodeText::lowercased(type.identifier());
    if (auto it = groupIndexByKey.find(key); it != groupIndexByKey.end()) {
      groups[it->second].specs.push_back(spec);
    } else {
      // groups.size() is the index the new group is about to get, so it must be read before the
      // push_back.
      groupIndexByKey.emplace(std::move(key), groups.size());
      groups.push_back({std::move(type), {spec}});
    }
  }
  return groups;
}

// Collects types in a fixed order, from generic types through the catalog to the extra extensions,
// and keeps the first occurrence of each identifier.
std::vector<platform::UTType> openPanelAllowedContentTypes() {
  std::vector<platform::UTType> types;
  std::set<std::string, std::less<>> seen;
  // insert().second is true only for an identifier not seen before, so one step both tests and
  // records it. Absent candidates are skipped, which lets lookups that may fail be passed in
  // directly. Identifiers are compared exactly here, while the grouping above lower-cases them.
  auto append = [&](const std::optional<platform::UTType>& candidate) {
    if (candidate && seen.insert(candidate->identifier()).second) types.push_back(*candidate);
  };
  using platform::UTType;
  for (const UTType& fixed : {UTType::movie(), UTType::video(), UTType::audio(), UTType::mpeg4Movie(),
                              UTType::quickTimeMovie(), UTType::mp3(), UTType::json(), UTType::plainText()}) {
    append(fixed);
  }
  for (const MediaFormatSpec& spec : allSpecs()) {
    // Both calls are needed: when the extension's own type is undeclared, resolveUTType may return
    // the preferred identifier's type instead, and the second call still adds the extension's
    // type. When the two agree, the repeat is dropped.
    append(resolveUTType(spec));
    append(UTType::fromFilenameExtension(spec.ext()));
  }
  std::vector<std::string> extensions = sorted(playlistExtensions());
  for (const ExtensionSet* set : {&subtitleExtensions(), &incompleteDownloadExtensions()}) {
    std::vector<std::string> part = sorted(*set);
    extensions.insert(extensions.end(), part.begin(), part.end());
  }
  // "qt" has no spec, so the catalog loop above did not cover it.
  extensions.push_back("qt");
  for (const std::string& extension : extensions) append(UTType::fromFilenameExtension(extension));
  append(UTType::data());
  return types;
}

}  // namespace strevio::MediaFormatCatalog
