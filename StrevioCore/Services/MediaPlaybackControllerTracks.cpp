// The equalizer hookup, the embedded audio and subtitle menus, and the discovery of sibling media and
// sidecar subtitles beside a local file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "Platform/Files/FileIO.h"
#include "Platform/Player/PlayerError.h"
#include "Platform/Text/Collation.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/AudioEqualizerDSP.h"
#include "StrevioCore/Engine/AudioMixTapBuilder.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Services/MediaPlaybackController.h"

namespace strevio {
namespace {

// A failed load counts as no group.
std::optional<platform::PlayerMediaSelectionGroup> loadGroup(const platform::PlayerItem& item,
                                                             platform::PlayerMediaCharacteristic kind, bool& failed) {
  // Reset on each call, so one flag can serve several loads in a row. An empty result with the
  // flag still false means the item reported no group, not that loading failed.
  failed = false;
  try {
    return item.mediaSelectionGroup(kind);
  } catch (const platform::PlayerError&) {
    failed = true;
    return std::nullopt;
  }
}

// Turns a selection group into menu entries. The position in the group serves both as the entry's
// index and as the end of its id, so with the prefix "aud-" the second option becomes "aud-1" with
// index 1. selectEmbeddedTrack takes that same index back, so the order must stay that of the
// group.
std::vector<MediaTrackOption> trackOptions(const platform::PlayerItem& item, platform::PlayerMediaCharacteristic kind,
                                           const platform::PlayerMediaSelectionGroup& group, std::string_view prefix) {
  const std::optional<std::size_t> selected = item.selectedMediaOption(kind);
  std::vector<MediaTrackOption> options;
  options.reserve(group.options.size());
  for (std::size_t i = 0; i < group.options.size(); ++i) {
    const platform::PlayerMediaSelectionOption& option = group.options[i];
    // The extended tag wins when both are present; an option with neither is listed without a
    // language.
    std::optional<std::string> language =
        option.extendedLanguageTag ? option.extendedLanguageTag : option.localeLanguageCode;
    options.emplace_back(std::string(prefix) + std::to_string(i), static_cast<int64_t>(i), option.displayName,
                         std::move(language), selected && *selected == i);
  }
  return options;
}

struct FolderEntry {
  std::filesystem::path path;
  std::string name;
  // Absent when the file type could not be read.
  std::optional<bool> isRegularFile;
};

// The non-hidden entries of a folder; nullopt when it cannot be listed.
std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder, bool readTypes) {
  std::error_code error;
  // The error_code form reports a missing or unreadable folder as a value, where the plain
  // constructor would throw.
  std::filesystem::directory_iterator iterator(folder, error);
  if (error) return std::nullopt;
  std::vector<FolderEntry> entries;
  // A failed increment makes the iterator equal to end, so the loop stops as if the folder were
  // finished. The check after the loop is what tells the two apart and keeps a partial listing
  // from being returned as complete.
  for (const std::filesystem::directory_iterator end; iterator != end; iterator.increment(error)) {
    if (error) return std::nullopt;
    const std::filesystem::directory_entry& entry = *iterator;
    std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    FolderEntry item{entry.path(), std::move(name), std::nullopt};
    if (readTypes) {
      // A separate error code, so that one entry with an unreadable type does not make the whole
      // listing fail.
      std::error_code typeError;
      const bool regular = entry.is_regular_file(typeError);
      if (!typeError) item.isRegularFile = regular;
    }
    entries.push_back(std::move(item));
  }
  if (error) return std::nullopt;
  return entries;
}

// The extension after the last dot of a name ("" without one, or for a name that starts with its dot).
std::string extensionOf(std::string_view name) {
  // "Movie.en.srt" gives "srt", while ".srt" and "Movie." both give an empty string. The case is
  // left as found; callers lowercase it themselves.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return std::string(name.substr(dot + 1));
}

// Orders names by the platform's localized comparison. Names that compare equal keep the order in
// which the folder listed them.
void sortByName(std::vector<FolderEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return platform::Collation::localizedStandardLess(a.name, b.name);
  });
}

}  // namespace

// Publishes the clamped configuration, then takes one of two routes. A player with its own effects
// chain gets the effects directly. Otherwise the equalizer runs in audio taps on the current item:
// bypass removes them, a first active configuration starts a task that attaches them, and later
// ones only update the existing handles. A configuration that clamps to the current value does
// nothing.
void MediaPlaybackController::applyEqualizer(const AudioEqualizerConfig& config) {
  const AudioEqualizerConfig clamped = config.clamped();
  if (clamped == equalizerConfig_.value()) return;
  equalizerConfig_.set(clamped);
  if (player_->appliesAudioEffects()) {
    // The player's own chain carries the effects for every item; its items host no taps.
    const bool applied = player_->setAudioEffects(AudioEqualizerDSP::playerAudioEffects(clamped));
    // A bypassed equalizer counts as available even if the chain refused the call, since there is
    // no effect to miss.
    isEqualizerAvailable_.set(applied || clamped.isBypassed());
    if (!applied && !clamped.isBypassed()) {
      log(tarn::TarnLogLevel::warn, "The player's audio chain refused the equalizer; it is unavailable.");
    }
    return;
  }
  if (clamped.isBypassed()) {
    // The pending attach is cancelled before the handles and the mix are dropped, so that it does
    // not go on to install taps for an equalizer that is now off.
    if (audioTapAttachTask_) audioTapAttachTask_->cancel();
    audioTapAttachTask_.reset();
    audioTapHandles_.clear();
    if (const auto item = player_->currentItem(); item && item->audioMix()) item->setAudioMix(std::nullopt);
    return;
  }
  if (audioTapHandles_.empty()) {
    // Captured now, so the task can see when it runs that another load has taken over.
    const platform::Uuid loadID = activeLoadID_;
    if (audioTapAttachTask_) audioTapAttachTask_->cancel();
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine frame, whereas captures would stay in the lambda object, which is gone once
    // this function returns.
    auto attach = [](std::weak_ptr<Anchor> weak, platform::Uuid loadID,
                     AudioEqualizerConfig config) -> asio::awaitable<void> {
      auto anchor = weak.lock();
      if (!anchor) co_return;
      co_await anchor->controller->attachAudioTapIfNeeded(loadID, config);
    };
    audioTapAttachTask_ = platform::MainTask::spawn(attach(anchor_, loadID, clamped));
    return;
  }
  // The render thread takes the new configuration at its next cycle; the mix stays as it is.
  for (const auto& handle : audioTapHandles_) handle->updateConfig(clamped);
}

// Installs the taps for one load, at most once: filled handles mean they are already there. Each
// unmet condition ends it quietly, leaving the item without a mix from here.
asio::awaitable<void> MediaPlaybackController::attachAudioTapIfNeeded(platform::Uuid loadID,
                                                                      AudioEqualizerConfig config) {
  if (config.isBypassed() || activeLoadID_ != loadID || !audioTapHandles_.empty()) co_return;
  const std::shared_ptr<platform::PlayerItem> item = player_->currentItem();
  // An item whose audio path cannot run taps would keep the mix without playing it.
  if (!item || !item->hostsAudioProcessingTaps()) co_return;
  std::vector<platform::AudioAssetTrack> tracks;
  try {
    tracks = item->audioTracks();
  } catch (const platform::PlayerError&) {
    co_return;
  }
  // The load and the configuration are checked again after the tracks were read. The mix is built
  // from the published configuration and not from the argument, so it carries the newest settings.
  if (tracks.empty() || activeLoadID_ != loadID || equalizerConfig_.value().isBypassed()) co_return;
  std::optional<AudioMixWithTaps> built = AudioMixTapBuilder::buildAudioMix(tracks, equalizerConfig_.value());
  if (!built) co_return;
  // Filled handles are what applyEqualizer looks at to choose updating over attaching, so they are
  // stored only when a mix was really built.
  audioTapHandles_ = std::move(built->handles);
  item->setAudioMix(std::move(built->mix));
}

// Publishes the audio and subtitle menus of the current item. The two are independent: a failed or
// absent audio group does not stop the subtitle part. A group that yields nothing leaves its
// published list unchanged, and a list is set only while the given load is still the active one.
asio::awaitable<void> MediaPlaybackController::refreshEmbeddedMediaSelectionTracks(platform::Uuid loadID) {
  const std::shared_ptr<platform::PlayerItem> item = player_->currentItem();
  if (!item || activeLoadID_ != loadID) co_return;
  bool failed = false;
  if (const auto audible = loadGroup(*item, platform::PlayerMediaCharacteristic::audible, failed)) {
    std::vector<MediaTrackOption> options =
        trackOptions(*item, platform::PlayerMediaCharacteristic::audible, *audible, "aud-");
    if (activeLoadID_ == loadID) embeddedAudioTracks_.set(std::move(options));
  }
  const auto legible = loadGroup(*item, platform::PlayerMediaCharacteristic::legible, failed);
  if (failed || !legible) co_return;
  std::vector<MediaTrackOption> options =
      trackOptions(*item, platform::PlayerMediaCharacteristic::legible, *legible, "sub-");
  if (activeLoadID_ == loadID) embeddedSubtitleTracks_.set(std::move(options));
}

// Runs the refresh as a main task. The weak anchor lets a task that outlives the controller's
// anchor end without touching the controller.
void MediaPlaybackController::scheduleTrackRefresh(const platform::Uuid& loadID) {
  if (activeLoadID_ != loadID) return;
  auto refresh = [](std::weak_ptr<Anchor> weak, platform::Uuid loadID) -> asio::awaitable<void> {
    auto anchor = weak.lock();
    if (!anchor) co_return;
    co_await anchor->controller->refreshEmbeddedMediaSelectionTracks(loadID);
  };
  // Not kept: the refresh checks the load itself.
  (void)platform::MainTask::spawn(refresh(anchor_, loadID));
}

void MediaPlaybackController::selectEmbeddedAudioTrack(int64_t index) {
  selectEmbeddedTrack(platform::PlayerMediaCharacteristic::audible, index);
}

// No index, or one outside the group, turns the embedded subtitles off.
void MediaPlaybackController::selectEmbeddedSubtitleTrack(std::optional<int64_t> index) {
  selectEmbeddedTrack(platform::PlayerMediaCharacteristic::legible, index);
}

// Selects an option of the current item in a main task, then refreshes the menus so that their
// selected marks follow. The item is held by the task itself, so the selection goes to the item
// that was current at the call, even if another has replaced it since.
void MediaPlaybackController::selectEmbeddedTrack(platform::PlayerMediaCharacteristic kind,
                                                  std::optional<int64_t> index) {
  std::shared_ptr<platform::PlayerItem> item = player_->currentItem();
  if (!item) return;
  auto select = [](std::weak_ptr<Anchor> weak, std::shared_ptr<platform::PlayerItem> item,
                   platform::PlayerMediaCharacteristic kind, std::optional<int64_t> index,
                   platform::Uuid loadID) -> asio::awaitable<void> {
    bool failed = false;
    const auto group = loadGroup(*item, kind, failed);
    if (!group) co_return;
    // The sign is tested before the cast to an unsigned type. With three options, 0 to 2 are in
    // range, and -1 and 3 are not.
    const bool inRange = index && *index >= 0 && static_cast<std::size_t>(*index) < group->options.size();
    if (inRange) {
      item->selectMediaOption(kind, static_cast<std::size_t>(*index));
    } else if (kind == platform::PlayerMediaCharacteristic::legible) {
      // Only subtitles can be switched off; for audio an index out of range leaves the selection
      // alone.
      item->selectMediaOption(kind, std::nullopt);
    } else {
      co_return;
    }
    auto anchor = weak.lock();
    if (!anchor) co_return;
    co_await anchor->controller->refreshEmbeddedMediaSelectionTracks(loadID);
  };
  // Not kept: a selection is never cancelled; the refresh checks the load itself.
  (void)platform::MainTask::spawn(select(anchor_, std::move(item), kind, index, activeLoadID_));
}

// Lists the playable files in the folder of a local file, sorted by name. The file itself is not
// filtered out, so it appears among its siblings when its extension qualifies. A remote URL or a
// folder that cannot be listed gives an empty list.
std::vector<StrevioMediaItem> MediaPlaybackController::discoverSiblingMediaItems(const platform::Url& url) {
  if (!url.isFileURL()) return {};
  std::optional<std::vector<FolderEntry>> entries = listFolder(url.deletingLastPathComponent().path(), true);
  if (!entries) return {};
  std::vector<FolderEntry> kept;
  for (FolderEntry& entry : *entries) {
    const std::string extension = platform::UnicodeText::lowercased(extensionOf(entry.name));
    if (extension.empty()) continue;
    // Files that need remuxing are listed along with those that play natively. The extension was
    // lowercased above, so "Show.MKV" is looked up as "mkv".
    if (!nativeSupportedExtensions().contains(extension) && !remuxCandidateExtensions().contains(extension)) continue;
    // Only an entry the system says is not a regular file is dropped.
    if (entry.isRegularFile == false) continue;
    kept.push_back(std::move(entry));
  }
  sortByName(kept);
  std::vector<StrevioMediaItem> items;
  items.reserve(kept.size());
  // Taken once, so that all items of one discovery carry the same time.
  const platform::Date now = platform::Date::now();
  for (const FolderEntry& entry : kept) {
    const platform::Url fileURL = platform::Url::fileURL(entry.path.string());
    items.emplace_back(platform::Uuid(), StrevioMediaItem::inferTitle(fileURL), fileURL, false, 0, 0, now);
  }
  return items;
}

// Finds subtitle files beside a local media file whose names start with the media file's name,
// ignoring case, and parses each one. Results are sorted by file name.
std::vector<SubtitleTrack> MediaPlaybackController::discoverSidecarSubtitles(const platform::Url& url) {
  if (!url.isFileURL()) return {};
  const std::string base = url.deletingPathExtension().lastPathComponent();
  const std::string lowerBase = platform::UnicodeText::lowercased(base);
  std::optional<std::vector<FolderEntry>> entries = listFolder(url.deletingLastPathComponent().path(), false);
  if (!entries) return {};
  std::vector<FolderEntry> sidecars;
  for (FolderEntry& entry : *entries) {
    const std::string rawExtension = extensionOf(entry.name);
    const std::string extension = platform::UnicodeText::lowercased(rawExtension);
    if (extension != "srt" && extension != "vtt" && extension != "ass" && extension != "ssa") continue;
    // Cuts off the extension and its dot by the length of the raw extension, as lowercasing may
    // change the byte count. "Movie.en.srt" has 12 bytes, so 12 - 3 - 1 = 8 remain: "movie.en".
    const std::string stem = platform::UnicodeText::lowercased(
        std::string_view(entry.name).substr(0, entry.name.size() - rawExtension.size() - 1));
    bool matches = stem == lowerBase;
    if (!matches && stem.size() > lowerBase.size() && stem.compare(0, lowerBase.size(), lowerBase) == 0) {
      // A longer stem needs a separator right after the base name. For "Movie.mkv", "movie.en"
      // matches because its sixth character is a dot, while "movie2" does not and is left to the
      // other film.
      const char separator = stem[lowerBase.size()];
      matches = separator == '.' || separator == '_' || separator == '-';
    }
    if (matches) sidecars.push_back(std::move(entry));
  }
  sortByName(sidecars);
  std::vector<SubtitleTrack> tracks;
  for (const FolderEntry& entry : sidecars) {
    const platform::Url fileURL = platform::Url::fileURL(entry.path.string());
    std::string bytes;
    try {
      bytes = platform::FileIO::readFile(entry.path.string());
    } catch (const std::exception&) {
      // A sidecar that cannot be read, such as a folder with a subtitle extension, is left out
      // without losing the others.
      continue;
    }
    const std::string text = SubtitleParser::decodeSubtitleString(bytes);
    // The URL decides the format first, and the text is examined only if that gives no answer.
    // Formats other than VTT and ASS go to the SRT parser.
    const std::optional<SubtitleFormat> detected = SubtitleFormat::detect(fileURL);
    const SubtitleFormat format = detected ? *detected : SubtitleParser::detectFormat(text);
    std::vector<SubtitleCue> cues;
    if (format == SubtitleFormat::vtt) {
      cues = SubtitleParser::parseWebVTT(text);
    } else if (format == SubtitleFormat::ass) {
      cues = SubtitleParser::parseASS(text);
    } else {
      cues = SubtitleParser::parseSRT(text);
    }
    tracks.emplace_back(platform::Uuid(), fileURL.deletingPathExtension().lastPathComponent(),
                        SubtitleParser::inferLanguageCode(fileURL), format, std::move(cues), 0, fileURL);
  }
  return tracks;
}

}  // namespace strevio
