/*
 * Pins down the media format catalog: its video and audio tables, the extension sets beside them,
 * the checks on extensions and URLs, and the mapping from formats to uniform type identifiers. The
 * early tests fix row order and totals, and the later ones rely on the same 49 rows for type
 * resolution, grouping and the open panel list. Adding a format therefore means updating the
 * literal tables and the totals derived from them together. The quick preview URL test also
 * depends on real entries on disk, which it makes in a temporary directory.
 */
#include "StrevioCore/Models/MediaFormatCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "StrevioCore/Models/IncompleteDownloadFilename.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

namespace Catalog = MediaFormatCatalog;
using platform::Url;

// Order is part of the contract: rows are compared position by position, so swapping two of them
// fails here even though the set of formats is unchanged.
TEST(MediaFormatCatalog, VideoSpecsInTableOrder) {
  const std::pair<const char*, const char*> expected[] = {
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
  const auto& specs = Catalog::videoSpecs();
  // A size mismatch must end the test, because the loop uses the catalog's positions to index the
  // expected table.
  ASSERT_EQ(specs.size(), std::size(expected));
  for (std::size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i], MediaFormatSpec(expected[i].first, MediaFormatCategory::video, expected[i].second));
  }
}

// Two extensions may share an identifier, as aiff and aif do, yet each keeps its own row.
TEST(MediaFormatCatalog, AudioSpecsInTableOrder) {
  const std::pair<const char*, const char*> expected[] = {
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
  const auto& specs = Catalog::audioSpecs();
  ASSERT_EQ(specs.size(), std::size(expected));
  for (std::size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i], MediaFormatSpec(expected[i].first, MediaFormatCategory::audio, expected[i].second));
  }
  // Selecting the single category must give the same rows in the same order as the dedicated list.
  EXPECT_EQ(specs, Catalog::specs({MediaFormatCategory::audio}));
}

TEST(MediaFormatCatalog, AllSpecsAndCategorySelection) {
  const auto& all = Catalog::allSpecs();
  // 25 video rows plus 24 audio rows. This check is fatal because the std::equal calls below take
  // no end iterator for the full list and would read past a shorter one.
  ASSERT_EQ(all.size(), 49u);
  EXPECT_TRUE(std::equal(Catalog::videoSpecs().begin(), Catalog::videoSpecs().end(), all.begin()));
  // Video fills indexes 0 to 24, so audio starts at 25 and ends at 48.
  EXPECT_TRUE(std::equal(Catalog::audioSpecs().begin(), Catalog::audioSpecs().end(), all.begin() + 25));
  EXPECT_EQ(Catalog::specs({MediaFormatCategory::video, MediaFormatCategory::audio}), all);
  EXPECT_EQ(Catalog::specs({MediaFormatCategory::video}), Catalog::videoSpecs());
  // An empty selection means no formats; it does not fall back to the full list.
  EXPECT_TRUE(Catalog::specs({}).empty());
  EXPECT_EQ(Catalog::strevioBundleID, "com.veyra.strevio");
}

TEST(MediaFormatCatalog, ExtensionSets) {
  // The 25 extensions of the video table plus two aliases without a row of their own, qt and mpe.
  EXPECT_EQ(Catalog::videoExtensions().size(), 27u);
  EXPECT_TRUE(Catalog::videoExtensions().count("qt"));
  EXPECT_TRUE(Catalog::videoExtensions().count("mpe"));
  EXPECT_EQ(
      Catalog::audioExtensions(),
      (Catalog::ExtensionSet{"mp3", "m4a", "m4b",  "m4r", "flac", "wav", "aac",  "alac", "aiff", "aif", "aifc", "caf",
                             "ogg", "oga", "opus", "wma", "mka",  "ac3", "eac3", "dts",  "amr",  "ape", "wv",   "au"}));
  // 27 video and 24 audio extensions plus m3u8 make 52. The other two playlist extensions, m3u and
  // pls, stay outside the playable set.
  EXPECT_EQ(Catalog::allPlayableExtensions().size(), 52u);
  EXPECT_TRUE(Catalog::allPlayableExtensions().count("m3u8"));
  EXPECT_FALSE(Catalog::allPlayableExtensions().count("m3u"));
  EXPECT_FALSE(Catalog::allPlayableExtensions().count("pls"));
  EXPECT_EQ(Catalog::playlistExtensions(), (Catalog::ExtensionSet{"m3u", "m3u8", "pls"}));
  EXPECT_EQ(Catalog::subtitleExtensions(), (Catalog::ExtensionSet{"srt", "vtt", "webvtt", "ass", "ssa"}));
  // Compares addresses, not contents: the catalog must hand out the very set that
  // IncompleteDownloadFilename owns, so the two cannot drift apart.
  EXPECT_EQ(&Catalog::incompleteDownloadExtensions(), &IncompleteDownloadFilename::wrapperExtensions());
  EXPECT_EQ(Catalog::incompleteDownloadExtensions().size(), 12u);
}

TEST(MediaFormatCatalog, ExtensionTests) {
  struct Row {
    const char* extension;
    bool video, audio, playlist, subtitle;
  };
  // Letter case and dots at either end are ignored, so "..mp4" and ".SSA." match. A dot inside is
  // kept, which is why "m.kv" is no video. Input that is empty or just a dot matches no category,
  // and m3u8 counts as a playlist here although it is also in the playable set.
  const Row rows[] = {
      {".MKV", true, false, false, false},  {"mkv.", true, false, false, false},   {"..mp4", true, false, false, false},
      {"", false, false, false, false},     {".", false, false, false, false},     {"qt", true, false, false, false},
      {"m4b", false, true, false, false},   {"m4a", false, true, false, false},    {"M3U8", false, false, true, false},
      {"pls", false, false, true, false},   {"webvtt", false, false, false, true}, {".SSA.", false, false, false, true},
      {"m.kv", false, false, false, false}, {"txt", false, false, false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Catalog::isVideoExtension(row.extension), row.video) << row.extension;
    EXPECT_EQ(Catalog::isAudioExtension(row.extension), row.audio) << row.extension;
    EXPECT_EQ(Catalog::isPlaylistExtension(row.extension), row.playlist) << row.extension;
    EXPECT_EQ(Catalog::isSubtitleExtension(row.extension), row.subtitle) << row.extension;
  }
}

// The flag widens the check from video to video plus audio. It does not admit subtitles or an
// empty extension.
TEST(MediaFormatCatalog, QuickPreviewExtensions) {
  EXPECT_FALSE(Catalog::isSupportedQuickPreviewExtension("mp3", false));
  EXPECT_TRUE(Catalog::isSupportedQuickPreviewExtension("mp3", true));
  EXPECT_TRUE(Catalog::isSupportedQuickPreviewExtension("mkv", false));
  EXPECT_TRUE(Catalog::isSupportedQuickPreviewExtension(".MKV", true));
  EXPECT_FALSE(Catalog::isSupportedQuickPreviewExtension("", true));
  EXPECT_FALSE(Catalog::isSupportedQuickPreviewExtension("srt", true));
}

TEST(MediaFormatCatalog, QuickPreviewURLs) {
  test::TemporaryDirectory dir;
  // Creates clip.mov itself as a directory, giving an existing folder whose name looks like a
  // video.
  std::filesystem::create_directories(dir.file("folder/clip.mov"));
  dir.write("movie.mkv.crdownload", "data");
  struct Row {
    Url url;
    bool includeAudio;
    bool expected;
  };
  // Remote URLs and existing directories are refused despite a video extension, whether or not the
  // file URL is built with the extra true argument. A path that does not exist is judged by its
  // name. For a partial download the extension under the wrapper decides: movie.mkv.crdownload
  // counts as mkv, song.flac.part needs the audio flag, and clip.part has nothing left to judge.
  const Row rows[] = {
      {*Url::parse("https://example.com/clip.mov"), true, false},
      {Url::fileURL(dir.file("folder/clip.mov")), true, false},
      {Url::fileURL(dir.file("folder/clip.mov"), true), true, false},
      {Url::fileURL(dir.file("not-yet/clip.mov")), false, true},
      {Url::fileURL(dir.file("movie.mkv.crdownload")), false, true},
      {Url::fileURL(dir.file("clip.part")), true, false},
      {Url::fileURL(dir.file("song.flac.part")), false, false},
      {Url::fileURL(dir.file("song.flac.part")), true, true},
      {Url::fileURL(dir.file("notes.txt")), true, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Catalog::isSupportedQuickPreviewURL(row.url, row.includeAudio), row.expected) << row.url.absoluteString();
  }
}

// Each catalog row must resolve to a declared type carrying exactly the stored identifier, so the
// type registry and the tables have to be extended together.
TEST(MediaFormatCatalog, ResolvedTypes) {
  for (const MediaFormatSpec& spec : Catalog::allSpecs()) {
    const platform::UTType type = Catalog::resolveUTType(spec);
    EXPECT_EQ(type.identifier(), spec.preferredUTI()) << spec.ext();
    EXPECT_TRUE(type.isDeclared());
    // Video rows are held to the movie type, the narrower counterpart of the audio type used for
    // audio rows.
    EXPECT_TRUE(type.conforms(spec.category() == MediaFormatCategory::audio ? platform::UTType::audio()
                                                                            : platform::UTType::movie()))
        << spec.ext();
  }
  // An extension no registry knows, with an identifier no registry knows either.
  const MediaFormatSpec unknown("zzvid", MediaFormatCategory::video, "com.example.zzvid");
  const platform::UTType dynamic = Catalog::resolveUTType(unknown);
  EXPECT_TRUE(dynamic.isDynamic());
  // With no declared type to use, the result falls back to the one derived from the extension
  // alone.
  EXPECT_EQ(dynamic, *platform::UTType::fromFilenameExtension("zzvid"));
  // A known identifier wins over a dynamic extension type.
  EXPECT_EQ(Catalog::resolveUTType(MediaFormatSpec("zzvid", MediaFormatCategory::video, "PUBLIC.MPEG-4")),
            platform::UTType::mpeg4Movie());
}

TEST(MediaFormatCatalog, UTIGroups) {
  const auto groups = Catalog::uniqueResolvedUTIGroups(Catalog::allSpecs());
  std::set<std::string> identifiers;
  std::size_t specCount = 0;
  for (const auto& group : groups) {
    // insert reports false for a repeated identifier, so this catches two groups with the same
    // name.
    EXPECT_TRUE(identifiers.insert(group.uti.identifier()).second) << group.uti.identifier();
    specCount += group.specs.size();
  }
  EXPECT_EQ(specCount, 49u);
  // Five pairs share an identifier: m2ts/mts, mpg/mpeg, flv/f4v, aiff/aif and ogg/oga. Each pair
  // saves one group, leaving 44, while the spec count above stays at 49 because no row is lost in
  // merging.
  EXPECT_EQ(groups.size(), 49u - 5u);
  EXPECT_EQ(groups.front().uti.identifier(), "public.mpeg-4");
  // Returns a group's extensions in stored order, so the comparisons below also check that members
  // keep their table order.
  auto groupOf = [&](const std::string& identifier) -> std::vector<std::string> {
    for (const auto& group : groups) {
      if (group.uti.identifier() != identifier) continue;
      std::vector<std::string> exts;
      for (const auto& spec : group.specs) exts.push_back(spec.ext());
      return exts;
    }
    // An unknown identifier yields an empty list, which shows up as a failed comparison below.
    return {};
  };
  EXPECT_EQ(groupOf("public.avchd-mpeg-2-transport-stream"), (std::vector<std::string>{"m2ts", "mts"}));
  EXPECT_EQ(groupOf("com.adobe.flash.video"), (std::vector<std::string>{"flv", "f4v"}));
  EXPECT_EQ(groupOf("org.xiph.ogg-audio"), (std::vector<std::string>{"ogg", "oga"}));

  // Identifiers differing only in letter case fall into one group; the first spec's type names it.
  const std::vector<MediaFormatSpec> mixed = {
      MediaFormatSpec("zza", MediaFormatCategory::video, "public.MPEG-4"),
      MediaFormatSpec("zzb", MediaFormatCategory::video, "PUBLIC.mpeg-4"),
  };
  const auto merged = Catalog::uniqueResolvedUTIGroups(mixed);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].specs, mixed);
  EXPECT_TRUE(Catalog::uniqueResolvedUTIGroups({}).empty());
}

TEST(MediaFormatCatalog, OpenPanelTypes) {
  const auto types = Catalog::openPanelAllowedContentTypes();
  std::set<std::string> identifiers;
  for (const auto& type : types) EXPECT_TRUE(identifiers.insert(type.identifier()).second) << type.identifier();
  // Eight leading types plus the closing data type make nine, enough for the indexing and the
  // back() call below.
  ASSERT_GE(types.size(), 9u);
  const char* leading[] = {
      "public.movie", "public.video", "public.audio",     "public.mpeg-4", "com.apple.quicktime-movie",
      "public.mp3",   "public.json",  "public.plain-text"};
  for (std::size_t i = 0; i < std::size(leading); ++i) EXPECT_EQ(types[i].identifier(), leading[i]);
  // The general data type has to come last, after the specific ones.
  EXPECT_EQ(types.back(), platform::UTType::data());
  // The list may hold further types, so membership is tested here without fixing a position.
  for (const MediaFormatSpec& spec : Catalog::allSpecs()) EXPECT_TRUE(identifiers.count(spec.preferredUTI()));
  EXPECT_TRUE(identifiers.count("public.m3u-playlist"));
  // These extensions have no catalog row; their types are looked up by extension, and whatever
  // identifier that gives must be in the list.
  for (const char* extension : {"pls", "srt", "vtt", "ass", "part", "crdownload", "!qb"}) {
    EXPECT_TRUE(identifiers.count(platform::UTType::fromFilenameExtension(extension)->identifier())) << extension;
  }
}

}  // namespace
}  // namespace strevio
