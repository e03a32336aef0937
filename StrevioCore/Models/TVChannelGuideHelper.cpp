/*
 * Supplies the channel guide's rules: default icon and accent, search text per page, topic
 * splitting, merging and mixing of video lists, and stepping through channels. The functions share
 * only constant tables and return new values, leaving the caller's data as it was. Keyword lookups
 * lower-case the input first, so the keywords in the tables have to be written in lower case. The
 * longest chain is discoveryQuery, where looksTurkish chooses the suffix table and the page number
 * chooses the entry.
 */
#include "StrevioCore/Models/TVChannelGuideHelper.h"

#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Platform/Text/UnicodeText.h"

namespace strevio::TVChannelGuideHelper {
namespace {

using platform::UnicodeText::lowercased;
using platform::UnicodeText::trimmingWhitespaceAndNewlines;

constexpr std::string_view kShortLinkHost = "youtu.be";
constexpr std::string_view kMainDomain = "youtube.com";

constexpr std::array<std::string_view, 9> kChannelPaletteHexes = {
    "#FF3B7A", "#4CC9F0", "#F59E0B", "#10B981", "#A78BFA", "#FB7185", "#38BDF8", "#FBBF24", "#34D399",
};

// Both suffix tables must keep the same length: discoveryQuery selects one in a conditional
// expression that needs a single array type, and indexes it with page % 8. The empty first entry
// makes every eighth page use the plain query.
constexpr std::array<std::string_view, 8> kEnglishDiscoverySuffixes = {
    "",
    "latest 2026",
    "documentary deep dive",
    "podcast interview",
    "explained breakdown",
    "best episodes",
    "full lecture",
    "2025 highlights",
};

constexpr std::array<std::string_view, 8> kTurkishDiscoverySuffixes = {
    "",
    "yeni 2026",
    "belgesel analiz",
    "sohbet podcast",
    "inceleme rehber",
    "en iyi bölümler",
    "derinlemesine anlatım",
    "2025 gündem",
};

const std::unordered_set<std::string>& turkishTopicHints() {
  static const std::unordered_set<std::string> hints = {
      "uzay",   "bilim",  "teknoloji", "yapay", "zeka",    "yazılım", "tarih",  "belgesel",
      "müzik",  "oyun",   "otomobil",  "yemek", "haber",   "ekonomi", "spor",   "futbol",
      "sinema", "komedi", "sohbet",    "doğa",  "felsefe", "sağlık",  "finans", "eğitim",
  };
  return hints;
}

struct SymbolRow {
  std::vector<std::string_view> keywords;
  std::string_view symbol;
};

// Row order is priority, because the first match wins: "space documentary" gets "sparkles"
// although "doc" stands in a later row. Keywords are searched as substrings, so "program" also
// matches "programming".
const std::vector<SymbolRow>& symbolRows() {
  static const std::vector<SymbolRow> rows = {
      {{"uzay", "space", "astro", "bilim", "science"}, "sparkles"},
      {{"kod", "yazılım", "swift", "program", "tech", "teknoloji", "ai", "yapay zeka"}, "cpu.fill"},
      {{"müzik", "music", "lofi", "lo-fi", "caz", "jazz", "rock", "konser"}, "music.note"},
      {{"oyun", "game", "gaming", "espor"}, "gamecontroller.fill"},
      {{"belgesel", "doc", "doğa", "nature", "tarih", "history"}, "globe.europe.africa.fill"},
      {{"spor", "futbol", "basket", "f1", "formula", "sport"}, "sportscourt.fill"},
      {{"yemek", "tarif", "cook", "food", "mutfak"}, "fork.knife"},
      {{"film", "sinema", "movie", "dizi", "fragman"}, "film.fill"},
      {{"haber", "news", "ekonomi", "finans"}, "newspaper.fill"},
      {{"araba", "otomobil", "car", "motor"}, "car.fill"},
      {{"komedi", "standup", "eğlence", "comedy"}, "theatermasks.fill"},
      {{"podcast", "sohbet", "röportaj"}, "mic.fill"},
  };
  return rows;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// One letter from the list is enough. Otherwise the text is cut into words at each non-letter, and
// a whole word must be among the hints: "uzay" counts, "uzaylar" does not. Working on code points
// keeps multi-byte letters in one piece.
bool looksTurkish(std::string_view text) {
  static const std::u32string kTurkishLetters = U"çğıöşüÇĞİÖŞÜ";
  const std::u32string original = platform::UnicodeText::codePoints(text);
  for (char32_t c : original) {
    if (kTurkishLetters.find(c) != std::u32string::npos) return true;
  }
  const std::u32string lower = platform::UnicodeText::codePoints(lowercased(text));
  const auto& hints = turkishTopicHints();
  std::u32string word;
  auto isHint = [&] { return !word.empty() && hints.count(platform::UnicodeText::fromCodePoints(word)) > 0; };
  for (char32_t c : lower) {
    if (platform::UnicodeText::isLetter(c)) {
      word.push_back(c);
      continue;
    }
    if (isHint()) return true;
    word.clear();
  }
  // The last word has no separator behind it, so the loop has not tested it: in "best futbol" the
  // hint is found only here.
  return isHint();
}

// The value modulo a positive count, in 0 to count - 1, for any 64-bit value.
int64_t wrapped(int64_t value, int64_t count) {
  const int64_t remainder = value % count;
  return remainder < 0 ? remainder + count : remainder;
}

}  // namespace

std::string accentHex(int64_t channelNumber) {
  if (channelNumber < 1) return std::string(kChannelPaletteHexes[0]);
  // The nine colours repeat: channel 9 gives index 8, the last, and channel 10 gives index 0
  // again. Numbers below 1 have left already, so the index cannot be negative.
  const auto index = static_cast<std::size_t>((channelNumber - 1) % static_cast<int64_t>(kChannelPaletteHexes.size()));
  return std::string(kChannelPaletteHexes[index]);
}

std::string suggestedSymbol(std::string_view text) {
  const std::string lower = lowercased(text);
  for (const SymbolRow& row : symbolRows()) {
    for (std::string_view keyword : row.keywords) {
      if (contains(lower, keyword)) return std::string(row.symbol);
    }
  }
  return "tv.fill";
}

std::string discoveryQuery(std::string_view query, int64_t page) {
  std::string trimmed = trimmingWhitespaceAndNewlines(query);
  if (trimmed.empty() || page <= 0) return trimmed;
  const auto& suffixes = looksTurkish(trimmed) ? kTurkishDiscoverySuffixes : kEnglishDiscoverySuffixes;
  // The page is positive here. Page 9 takes entry 1, while page 8 takes the empty entry 0 and
  // returns the query unchanged.
  const std::string_view suffix = suffixes[static_cast<std::size_t>(page % 8)];
  if (suffix.empty()) return trimmed;
  // Keeps a phrase from appearing twice: "Space Podcast Interview" on page 3 stays as it is.
  if (contains(lowercased(trimmed), lowercased(suffix))) return trimmed;
  return trimmed + " " + std::string(suffix);
}

std::vector<std::string> parseInterestTopics(std::string_view interestQuery) {
  std::vector<std::string> topics;
  std::unordered_set<std::string> seen;
  std::size_t start = 0;
  // The test includes the size itself, which is a valid start for an empty last piece. After the
  // last piece, start becomes size + 1 and the loop ends.
  while (start <= interestQuery.size()) {
    std::size_t end = interestQuery.find_first_of(",;\n", start);
    if (end == std::string_view::npos) end = interestQuery.size();
    std::string piece = trimmingWhitespaceAndNewlines(interestQuery.substr(start, end - start));
    // Testing for emptiness first keeps blank pieces out of the set. The first spelling wins:
    // "Jazz, jazz; Rock" gives "Jazz" and "Rock".
    if (!piece.empty() && seen.insert(lowercased(piece)).second) topics.push_back(std::move(piece));
    start = end + 1;
  }
  return topics;
}

MergedVideos mergeUniqueVideos(const std::vector<TVVideoItem>& existing, const std::vector<TVVideoItem>& incoming,
                               bool prependNew, int64_t maxPoolSize) {
  std::unordered_set<std::string> seen;
  for (const TVVideoItem& video : existing) seen.insert(video.id);
  std::vector<TVVideoItem> fresh;
  for (const TVVideoItem& video : incoming) {
    // The insertion fails both for ids already in the pool and for repeats within the incoming
    // list, so the existing copy of a video is the one kept. Videos without an id are dropped.
    if (video.id.empty() || !seen.insert(video.id).second) continue;
    fresh.push_back(video);
  }
  MergedVideos result;
  // Counted before the cut below, so it can exceed the number of new videos that remain: 4
  // existing and 3 new with a limit of 5 keep one new video when appending, yet this says 3.
  result.addedCount = static_cast<int64_t>(fresh.size());
  const std::vector<TVVideoItem>& first = prependNew ? fresh : existing;
  const std::vector<TVVideoItem>& second = prependNew ? existing : fresh;
  result.merged.reserve(first.size() + second.size());
  result.merged.insert(result.merged.end(), first.begin(), first.end());
  result.merged.insert(result.merged.end(), second.begin(), second.end());
  // Raising the limit to at least 1 must come before the cast, which would turn a negative limit
  // into a huge one. The cut takes the tail, so the list placed second loses entries first.
  const auto cap = static_cast<uint64_t>(maxPoolSize < 1 ? 1 : maxPoolSize);
  if (result.merged.size() > cap) {
    result.merged.erase(result.merged.begin() + static_cast<std::ptrdiff_t>(cap), result.merged.end());
  }
  return result;
}

// Deals the videos out in rounds, one per creator and round, with creators in order of first
// appearance: A1 A2 A3 B1 C1 becomes A1 B1 C1 A2 A3. The order within a creator is kept, and
// nothing is dropped.
std::vector<TVVideoItem> interleaveByCreator(const std::vector<TVVideoItem>& videos) {
  if (videos.size() < 3) return videos;
  // Remembers the order in which creators appear, which the unordered map cannot supply.
  std::vector<std::string> keys;
  std::unordered_map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < videos.size(); ++i) {
    std::string key = lowercased(trimmingWhitespaceAndNewlines(videos[i].channelName));
    // Videos without a creator stand alone rather than forming one anonymous creator.
    if (key.empty()) key = "__anon_" + std::to_string(i);
    auto [entry, inserted] = groups.try_emplace(key);
    if (inserted) keys.push_back(key);
    entry->second.push_back(i);
  }
  std::vector<TVVideoItem> result;
  result.reserve(videos.size());
  for (std::size_t round = 0; result.size() < videos.size(); ++round) {
    bool appended = false;
    for (const std::string& key : keys) {
      const std::vector<std::size_t>& group = groups[key];
      if (group.size() > round) {
        result.push_back(videos[group[round]]);
        appended = true;
      }
    }
    if (!appended) break;
  }
  return result;
}

// Numbers follow the vector's order from 1. Only the number is changed, so a channel keeps its
// stored accent even though the default accent depends on the number.
std::vector<TVChannel> renumbered(std::vector<TVChannel> channels) {
  for (std::size_t i = 0; i < channels.size(); ++i) channels[i].channelNumber = static_cast<int64_t>(i) + 1;
  return channels;
}

std::optional<int64_t> zappedIndex(std::optional<int64_t> current, int64_t count, int64_t delta) {
  if (count <= 0) return std::nullopt;
  // With no current channel, stepping back starts at the last one; stepping forward, or by 0,
  // starts at the first.
  if (!current) return delta < 0 ? count - 1 : 0;
  // Both parts lie in 0 to count - 1, so their sum is reduced without leaving the 64-bit range.
  const int64_t a = wrapped(*current, count);
  // A step back becomes the equal step forward: with 5 channels, -3 becomes 2, so channel 1 leads
  // to 3. From channel 4 a step of 3 passes the end, and 4 - (5 - 3) gives 2.
  const int64_t b = wrapped(delta, count);
  return a >= count - b ? a - (count - b) : a + b;
}

bool isYouTubeURL(const platform::Url& url) {
  const std::optional<std::string> host = url.host();
  if (!host) return false;
  const std::string lower = lowercased(*host);
  if (lower == kShortLinkHost || lower == kMainDomain) return true;
  // Appended, not `"." + ...`: g++ 12 warns falsely (-Wrestrict) on that form once inlined.
  const std::string dottedDomain = std::string(".").append(kMainDomain);
  return lower.size() > dottedDomain.size() && lower.ends_with(dottedDomain);
}

}  // namespace strevio::TVChannelGuideHelper
