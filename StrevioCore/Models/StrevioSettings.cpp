/*
 * Creates, writes and reads the settings record. Both the default constructor and fromJson() end
 * in the long constructor, the one place where numbers are brought into range and nested records
 * are clamped. fromJson() starts from a default record, takes each present key from the document
 * and passes the whole set on. Fields are public, so a value assigned after construction is not
 * checked until the record is next rebuilt through that constructor. A new setting has to be added
 * to both constructors, toJson() and fromJson().
 */
#include "StrevioCore/Models/StrevioSettings.h"

#include <utility>

#include "Platform/Json/JsonReader.h"

namespace strevio {
namespace {

// These serve twice: as the defaults of a new record and as the fallback handed to sanitized().
// Each must lie within its own range, as 0.85 does within 0 to 1.
constexpr double kPlaybackRate = 1;
constexpr double kVolume = 0.85;
constexpr double kWindowOpacity = 1;

}  // namespace

// Arguments are matched by position, and swapping two neighbouring booleans still compiles. After
// the volume come muted off, then resume, sidecar and dual subtitles on; after the opacity come
// remux on, then folder queueing and protected-folder scanning off. The last four are shuffle,
// quick preview and its audio option, all off, and closing with Space, on.
StrevioSettings::StrevioSettings()
    : StrevioSettings(kPlaybackRate, kVolume, false, true, true, true, DualSubtitleStyle::defaultStyle(),
                      VideoAdjustmentConfig::neutral(), false, false, AudioEqualizerConfig::neutral(), kWindowOpacity,
                      true, false, false, PlaylistRepeatMode::off, false, false, false, true) {}

// Parameters share the names of the fields. Inside each initialiser's parentheses the name means
// the parameter, so subtitleStyle.clamped() works on the argument and not on the field still being
// built. Switches and the repeat mode have no range and are stored directly.
StrevioSettings::StrevioSettings(double playbackRate, double volume, bool isMuted, bool resumePlayback,
                                 bool autoLoadSidecarSubtitles, bool dualSubtitleEnabled,
                                 DualSubtitleStyle subtitleStyle, VideoAdjustmentConfig adjustments, bool hideDockIcon,
                                 bool isPinnedOnTop, AudioEqualizerConfig equalizer, double windowOpacity,
                                 bool autoRemuxUnsupportedContainers, bool autoQueueFolderMedia,
                                 bool allowProtectedFolderAutoScan, PlaylistRepeatMode repeatMode,
                                 bool isShuffleEnabled, bool finderQuickPreviewEnabled,
                                 bool finderQuickPreviewIncludeAudio, bool finderQuickPreviewSpaceCloses)
    : playbackRate(playbackRateRange.sanitized(playbackRate, kPlaybackRate)),
      volume(volumeRange.sanitized(volume, kVolume)),
      isMuted(isMuted),
      resumePlayback(resumePlayback),
      autoLoadSidecarSubtitles(autoLoadSidecarSubtitles),
      dualSubtitleEnabled(dualSubtitleEnabled),
      subtitleStyle(subtitleStyle.clamped()),
      adjustments(adjustments.clamped()),
      hideDockIcon(hideDockIcon),
      isPinnedOnTop(isPinnedOnTop),
      equalizer(equalizer.clamped()),
      windowOpacity(windowOpacityRange.sanitized(windowOpacity, kWindowOpacity)),
      autoRemuxUnsupportedContainers(autoRemuxUnsupportedContainers),
      autoQueueFolderMedia(autoQueueFolderMedia),
      allowProtectedFolderAutoScan(allowProtectedFolderAutoScan),
      repeatMode(repeatMode),
      isShuffleEnabled(isShuffleEnabled),
      finderQuickPreviewEnabled(finderQuickPreviewEnabled),
      finderQuickPreviewIncludeAudio(finderQuickPreviewIncludeAudio),
      finderQuickPreviewSpaceCloses(finderQuickPreviewSpaceCloses) {}

// The key names must match those in fromJson() exactly. Since a missing key quietly takes its
// default there, a misspelt one would lose the setting on reload without any error.
nlohmann::json StrevioSettings::toJson() const {
  return nlohmann::json{{"playbackRate", playbackRate},
                        {"volume", volume},
                        {"isMuted", isMuted},
                        {"resumePlayback", resumePlayback},
                        {"autoLoadSidecarSubtitles", autoLoadSidecarSubtitles},
                        {"dualSubtitleEnabled", dualSubtitleEnabled},
                        {"subtitleStyle", subtitleStyle.toJson()},
                        {"adjustments", adjustments.toJson()},
                        {"hideDockIcon", hideDockIcon},
                        {"isPinnedOnTop", isPinnedOnTop},
                        {"equalizer", equalizer.toJson()},
                        {"windowOpacity", windowOpacity},
                        {"autoRemuxUnsupportedContainers", autoRemuxUnsupportedContainers},
                        {"autoQueueFolderMedia", autoQueueFolderMedia},
                        {"allowProtectedFolderAutoScan", allowProtectedFolderAutoScan},
                        {"repeatMode", repeatMode.toJson()},
                        {"isShuffleEnabled", isShuffleEnabled},
                        {"finderQuickPreviewEnabled", finderQuickPreviewEnabled},
                        {"finderQuickPreviewIncludeAudio", finderQuickPreviewIncludeAudio},
                        {"finderQuickPreviewSpaceCloses", finderQuickPreviewSpaceCloses}};
}

StrevioSettings StrevioSettings::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  // Taking defaults from a constructed record keeps them in one place, so a changed default also
  // applies to documents that lack the key.
  const StrevioSettings fallback;

  // Numbers are only read here, not limited. A stored rate of 10 is brought within 0.25 to 4 by
  // the constructor call at the end.
  const double playbackRate = reader.doubleOr("playbackRate", fallback.playbackRate);
  const double volume = reader.doubleOr("volume", fallback.volume);
  const bool isMuted = reader.boolOr("isMuted", fallback.isMuted);
  const bool resumePlayback = reader.boolOr("resumePlayback", fallback.resumePlayback);
  const bool autoLoadSidecarSubtitles = reader.boolOr("autoLoadSidecarSubtitles", fallback.autoLoadSidecarSubtitles);
  const bool dualSubtitleEnabled = reader.boolOr("dualSubtitleEnabled", fallback.dualSubtitleEnabled);
  // Nested records follow one pattern: begin with the default, and replace it whole if the key
  // holds a value. The default is not merged into a partly filled record; the nested fromJson()
  // decides what it accepts. keyPath() passes the location down so that an error names the nested
  // member.
  DualSubtitleStyle subtitleStyle = fallback.subtitleStyle;
  if (const nlohmann::json* raw = reader.raw("subtitleStyle")) {
    subtitleStyle = DualSubtitleStyle::fromJson(*raw, reader.keyPath("subtitleStyle"));
  }
  VideoAdjustmentConfig adjustments = fallback.adjustments;
  if (const nlohmann::json* raw = reader.raw("adjustments")) {
    adjustments = VideoAdjustmentConfig::fromJson(*raw, reader.keyPath("adjustments"));
  }
  const bool hideDockIcon = reader.boolOr("hideDockIcon", fallback.hideDockIcon);
  const bool isPinnedOnTop = reader.boolOr("isPinnedOnTop", fallback.isPinnedOnTop);
  AudioEqualizerConfig equalizer = fallback.equalizer;
  if (const nlohmann::json* raw = reader.raw("equalizer")) {
    equalizer = AudioEqualizerConfig::fromJson(*raw, reader.keyPath("equalizer"));
  }
  const double windowOpacity = reader.doubleOr("windowOpacity", fallback.windowOpacity);
  const bool autoRemuxUnsupportedContainers =
      reader.boolOr("autoRemuxUnsupportedContainers", fallback.autoRemuxUnsupportedContainers);
  const bool autoQueueFolderMedia = reader.boolOr("autoQueueFolderMedia", fallback.autoQueueFolderMedia);
  const bool allowProtectedFolderAutoScan =
      reader.boolOr("allowProtectedFolderAutoScan", fallback.allowProtectedFolderAutoScan);
  // Only a missing or null mode falls back to off. Text that is no known mode throws and fails the
  // whole settings record.
  PlaylistRepeatMode repeatMode = fallback.repeatMode;
  if (const nlohmann::json* raw = reader.raw("repeatMode")) {
    repeatMode = PlaylistRepeatMode::fromJson(*raw, reader.keyPath("repeatMode"));
  }
  const bool isShuffleEnabled = reader.boolOr("isShuffleEnabled", fallback.isShuffleEnabled);
  const bool finderQuickPreviewEnabled = reader.boolOr("finderQuickPreviewEnabled", fallback.finderQuickPreviewEnabled);
  const bool finderQuickPreviewIncludeAudio =
      reader.boolOr("finderQuickPreviewIncludeAudio", fallback.finderQuickPreviewIncludeAudio);
  // Defaults to true, unlike the other two quick preview switches, so a document without this key
  // still lets Space close the preview.
  const bool finderQuickPreviewSpaceCloses =
      reader.boolOr("finderQuickPreviewSpaceCloses", fallback.finderQuickPreviewSpaceCloses);

  // The initialiser applies every range, to read and defaulted values alike.
  return StrevioSettings(playbackRate, volume, isMuted, resumePlayback, autoLoadSidecarSubtitles, dualSubtitleEnabled,
                         std::move(subtitleStyle), adjustments, hideDockIcon, isPinnedOnTop, std::move(equalizer),
                         windowOpacity, autoRemuxUnsupportedContainers, autoQueueFolderMedia,
                         allowProtectedFolderAutoScan, repeatMode, isShuffleEnabled, finderQuickPreviewEnabled,
                         finderQuickPreviewIncludeAudio, finderQuickPreviewSpaceCloses);
}

}  // namespace strevio
