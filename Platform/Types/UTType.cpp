/*
 * Resolves identifiers and file-name extensions to types through one fixed table, and answers
 * conformance by walking parent names in it. The table and its two indexes are built together on
 * first use and not changed afterwards, so pointers and positions into it stay valid. A declared
 * type copies its identifier and direct parents from its row; an extension without a suitable row
 * gets a dynamic type whose identifier encodes the extension's bytes. filenameExtensions reverses
 * that encoding, so the identifier alone is enough to recover the extension.
 */
#include "Platform/Types/UTType.h"

#include <fmt/format.h>

#include <map>
#include <set>
#include <utility>

#include "Platform/Text/UnicodeText.h"

namespace platform {
namespace {

// One row of the table. Parents are plain identifiers, looked up only when a closure is walked, so
// a row may name a parent that stands further down.
struct DeclaredEntry {
  std::string identifier;
  std::vector<std::string> parents;
  std::vector<std::string> extensions;  // lower case, the preferred one first
};

// Both maps hold positions in entries, so rows must not be moved or removed once the maps are
// filled. An extension maps to a list because several rows may claim it.
struct Registry {
  std::vector<DeclaredEntry> entries;
  std::map<std::string, std::size_t, std::less<>> byLowercasedIdentifier;
  std::map<std::string, std::vector<std::size_t>, std::less<>> byExtension;
};

const Registry& registry() {
  static const Registry instance = [] {
    const std::string movie = "public.movie";
    const std::string audio = "public.audio";
    Registry r;
    // Should two rows share an extension, the earlier one is tried first. Extensions must be
    // written in lower case here, because they are indexed as they stand while lookups lower the
    // requested one.
    r.entries = {
        {"public.item", {}, {}},
        {"public.content", {}, {}},
        {"public.data", {"public.item"}, {}},
        {"public.text", {"public.data", "public.content"}, {}},
        {"public.plain-text", {"public.text"}, {"txt", "text"}},
        {"public.json", {"public.text"}, {"json"}},
        {"public.playlist", {"public.content"}, {}},
        {"public.m3u-playlist", {"public.text", "public.playlist"}, {"m3u", "m3u8"}},
        {"public.audiovisual-content", {"public.data", "public.content"}, {}},
        {movie, {"public.audiovisual-content"}, {}},
        {"public.video", {movie}, {}},
        {audio, {"public.audiovisual-content"}, {}},
        // Video formats.
        {"public.mpeg-4", {movie}, {"mp4", "mpeg4"}},
        {"com.apple.quicktime-movie", {movie}, {"mov", "qt"}},
        {"com.apple.m4v-video", {movie}, {"m4v"}},
        {"org.matroska.mkv", {movie}, {"mkv"}},
        {"org.webmproject.webm", {movie}, {"webm"}},
        {"public.avi", {movie}, {"avi"}},
        {"com.adobe.flash.video", {movie}, {"flv", "f4v"}},
        {"com.microsoft.windows-media-wmv", {movie}, {"wmv"}},
        {"public.mpeg-2-transport-stream", {movie}, {"ts"}},
        {"public.avchd-mpeg-2-transport-stream", {movie}, {"m2ts", "mts"}},
        {"public.mpeg", {movie}, {"mpg", "mpeg", "mpe"}},
        {"public.dvd-vob", {movie}, {"vob"}},
        {"org.xiph.ogv", {movie}, {"ogv"}},
        {"public.3gpp", {movie}, {"3gp"}},
        {"public.3gpp2", {movie}, {"3g2"}},
        {"com.microsoft.advanced-systems-format", {movie}, {"asf"}},
        {"com.divx.divx", {movie}, {"divx"}},
        {"com.real.realmedia", {movie}, {"rm"}},
        {"com.real.realmedia-vbr", {movie}, {"rmvb"}},
        {"org.smpte.mxf", {movie}, {"mxf"}},
        {"public.mpeg-2-video", {movie}, {"m2v"}},
        {"public.dv-movie", {movie}, {"dv"}},
        // Audio formats.
        {"public.mp3", {audio}, {"mp3"}},
        {"com.apple.m4a-audio", {audio}, {"m4a"}},
        {"com.apple.protected-mpeg-4-audio-b", {audio}, {"m4b"}},
        {"com.apple.mpeg-4-ringtone", {audio}, {"m4r"}},
        {"org.xiph.flac", {audio}, {"flac"}},
        {"com.microsoft.waveform-audio", {audio}, {"wav"}},
        {"public.aac-audio", {audio}, {"aac"}},
        {"com.apple.alac-audio", {audio}, {"alac"}},
        {"public.aiff-audio", {audio}, {"aiff", "aif"}},
        {"public.aifc-audio", {audio}, {"aifc"}},
        {"com.apple.coreaudio-format", {audio}, {"caf"}},
        {"org.xiph.ogg-audio", {audio}, {"ogg", "oga"}},
        {"org.xiph.opus", {audio}, {"opus"}},
        {"com.microsoft.windows-media-wma", {audio}, {"wma"}},
        {"org.matroska.mka", {audio}, {"mka"}},
        {"public.ac3-audio", {audio}, {"ac3"}},
        {"public.enhanced-ac3-audio", {audio}, {"eac3"}},
        {"com.dts.dts-audio", {audio}, {"dts"}},
        {"org.3gpp.adaptive-multi-rate-audio", {audio}, {"amr"}},
        {"com.monkeysaudio.ape", {audio}, {"ape"}},
        {"com.wavpack.wv", {audio}, {"wv"}},
        {"public.au-audio", {audio}, {"au"}},
    };
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
      // emplace keeps the first row if two identifiers differ only in letter case.
      r.byLowercasedIdentifier.emplace(UnicodeText::lowercased(r.entries[i].identifier), i);
      for (const std::string& extension : r.entries[i].extensions) r.byExtension[extension].push_back(i);
    }
    return r;
  }();
  return instance;
}

// Returns a pointer into the static registry, or null for an unknown identifier. Both sides are
// lowercased, so "PUBLIC.MP3" finds "public.mp3".
const DeclaredEntry* findDeclared(std::string_view identifier) {
  const Registry& r = registry();
  auto it = r.byLowercasedIdentifier.find(UnicodeText::lowercased(identifier));
  return it == r.byLowercasedIdentifier.end() ? nullptr : &r.entries[it->second];
}

// Every identifier a declared type conforms to, itself included.
std::set<std::string> declaredClosure(const std::string& identifier) {
  std::set<std::string> seen;
  std::vector<std::string> pending{identifier};
  while (!pending.empty()) {
    // The string has to be moved out before pop_back destroys its slot.
    std::string current = std::move(pending.back());
    pending.pop_back();
    // Expands a type once even when several paths reach it: public.m3u-playlist gets to
    // public.content through both public.text and public.playlist. This check would also end a
    // cycle of parents.
    if (!seen.insert(current).second) continue;
    // An identifier without a row stays in the result but adds no parents.
    if (const DeclaredEntry* entry = findDeclared(current)) {
      pending.insert(pending.end(), entry->parents.begin(), entry->parents.end());
    }
  }
  return seen;
}

// Letters and digits stay; every other byte becomes "-" and two hexadecimal digits, so that the
// identifier keeps to the characters identifiers may hold and differs for every extension.
std::string dynamicIdentifier(std::string_view lowercasedExtension) {
  std::string out = "dyn.ext.";
  for (unsigned char c : lowercasedExtension) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(static_cast<char>(c));
    } else {
      // The "-" itself is encoded too, as "-2d", which keeps the result reversible. "c++" becomes
      // "dyn.ext.c-2b-2b".
      out += fmt::format("-{:02x}", c);
    }
  }
  return out;
}

}  // namespace

UTType::UTType(std::string identifier, bool declared, std::vector<std::string> supertypes, std::string dynamicExtension)
    : identifier_(std::move(identifier)),
      declared_(declared),
      supertypes_(std::move(supertypes)),
      dynamicExtension_(std::move(dynamicExtension)) {}

// The identifier must be in the table, since the entry is used without a null check;
// fromIdentifier tests for it first. The spelling is taken from the row, because operator==
// compares identifiers exactly.
UTType UTType::declaredType(std::string_view identifier) {
  const DeclaredEntry* entry = findDeclared(identifier);
  return UTType(entry->identifier, true, entry->parents, "");
}

std::optional<UTType> UTType::fromIdentifier(std::string_view identifier) {
  if (!findDeclared(identifier)) return std::nullopt;
  return declaredType(identifier);
}

std::optional<UTType> UTType::fromFilenameExtension(std::string_view extension, const UTType& supertype) {
  if (extension.empty()) return std::nullopt;
  // The lowered form feeds the lookup, the dynamic identifier and the stored extension, so "XYZ"
  // and "xyz" give equal types.
  const std::string lowered = UnicodeText::lowercased(extension);
  const Registry& r = registry();
  if (auto it = r.byExtension.find(lowered); it != r.byExtension.end()) {
    for (std::size_t index : it->second) {
      UTType candidate = declaredType(r.entries[index].identifier);
      if (candidate.conforms(supertype)) return candidate;
    }
  }
  // Also reached when the extension is known but no row conforms: "mp3" asked for under movie()
  // becomes "dyn.ext.mp3" with public.movie as its parent.
  return UTType(dynamicIdentifier(lowered), false, {supertype.identifier()}, lowered);
}

// Each row that lists extensions reaches public.data, so an extension in the table gets its
// declared type here.
std::optional<UTType> UTType::fromFilenameExtension(std::string_view extension) {
  return fromFilenameExtension(extension, data());
}

bool UTType::conforms(const UTType& other) const {
  // Needed for dynamic types, whose own identifier appears in no closure of their supertypes.
  if (*this == other) return true;
  // Starts from the stored parents and not from the type's own identifier, so dynamic types take
  // the same path. One made for data() conforms to item(), because the closure of public.data
  // holds public.item.
  for (const std::string& parent : supertypes_) {
    if (declaredClosure(parent).count(other.identifier_)) return true;
  }
  return false;
}

std::optional<std::string> UTType::preferredFilenameExtension() const {
  // A dynamic type has one, as the factory refuses empty extensions.
  if (!declared_) return dynamicExtension_;
  const DeclaredEntry* entry = findDeclared(identifier_);
  // Generic types such as public.movie list no extensions and give nullopt.
  if (!entry || entry->extensions.empty()) return std::nullopt;
  return entry->extensions.front();
}

std::vector<std::string> UTType::filenameExtensions(std::string_view identifier) {
  if (const DeclaredEntry* entry = findDeclared(identifier)) return entry->extensions;
  constexpr std::string_view prefix = "dyn.ext.";
  // substr clamps to the identifier's length, so shorter input simply fails to match. The bare
  // prefix is refused because it holds no extension. Unlike the declared lookup, this match
  // depends on letter case.
  if (identifier.substr(0, prefix.size()) != prefix || identifier.size() == prefix.size()) return {};
  // Undoes dynamicIdentifier: "-" and two hexadecimal digits stand for one byte.
  std::string extension;
  for (std::size_t i = prefix.size(); i < identifier.size(); ++i) {
    const char c = identifier[i];
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      extension.push_back(c);
      continue;
    }
    // Both digits must lie inside the identifier, so a cut-off escape such as "-2" rejects the
    // whole identifier.
    if (c != '-' || i + 2 >= identifier.size()) return {};
    int value = 0;
    for (std::size_t k = i + 1; k <= i + 2; ++k) {
      const char h = identifier[k];
      int digit = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : -1;
      // Upper-case digits are refused as well, since dynamicIdentifier writes lower case only.
      if (digit < 0) return {};
      // For "-2b" this gives 2, then 2 * 16 + 11 = 43, the byte for "+".
      value = value * 16 + digit;
    }
    extension.push_back(static_cast<char>(value));
    // Skips the two digits; the loop's own increment then passes the "-".
    i += 2;
  }
  return {extension};
}

// Defines an accessor around a function-local static, so the type is built on the first call and
// does not depend on the order in which source files are initialized.
#define STREVIO_FIXED_TYPE(name, identifier)             \
  const UTType& UTType::name() {                         \
    static const UTType type = declaredType(identifier); \
    return type;                                         \
  }

// Each literal must name a row of the table, as declaredType requires, and each name an accessor
// declared in the class.
STREVIO_FIXED_TYPE(item, "public.item")
STREVIO_FIXED_TYPE(content, "public.content")
STREVIO_FIXED_TYPE(data, "public.data")
STREVIO_FIXED_TYPE(text, "public.text")
STREVIO_FIXED_TYPE(plainText, "public.plain-text")
STREVIO_FIXED_TYPE(json, "public.json")
STREVIO_FIXED_TYPE(audiovisualContent, "public.audiovisual-content")
STREVIO_FIXED_TYPE(movie, "public.movie")
STREVIO_FIXED_TYPE(video, "public.video")
STREVIO_FIXED_TYPE(audio, "public.audio")
STREVIO_FIXED_TYPE(mpeg4Movie, "public.mpeg-4")
STREVIO_FIXED_TYPE(quickTimeMovie, "com.apple.quicktime-movie")
STREVIO_FIXED_TYPE(mp3, "public.mp3")

#undef STREVIO_FIXED_TYPE

}  // namespace platform
