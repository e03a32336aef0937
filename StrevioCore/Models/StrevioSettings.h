#pragma once
// The player's persisted settings record, kept under "settings" in the library document.
// Decoding is tolerant: a missing or null key takes its default, and every number is sanitised, so a
// decoded record always lies within its ranges whatever the document held.
#include <string>

#include <nlohmann/json.hpp>

#include "StrevioCore/Models/AudioEqualizerConfig.h"
#include "StrevioCore/Models/ClosedRange.h"
#include "StrevioCore/Models/DualSubtitleStyle.h"
#include "StrevioCore/Models/PlaylistRepeatMode.h"
#include "StrevioCore/Models/VideoAdjustmentConfig.h"

namespace strevio {

struct StrevioSettings {
  // The default record.
  StrevioSettings();
  // The three numbers are sanitised; the style, adjustments and equalizer are replaced by their clamped() copies.
  StrevioSettings(double playbackRate, double volume, bool isMuted, bool resumePlayback, bool autoLoadSidecarSubtitles,
                  bool dualSubtitleEnabled, DualSubtitleStyle subtitleStyle, VideoAdjustmentConfig adjustments,
                  bool hideDockIcon, bool isPinnedOnTop, AudioEqualizerConfig equalizer, double windowOpacity,
                  bool autoRemuxUnsupportedContainers, bool autoQueueFolderMedia, bool allowProtectedFolderAutoScan,
                  PlaylistRepeatMode repeatMode, bool isShuffleEnabled, bool finderQuickPreviewEnabled,
                  bool finderQuickPreviewIncludeAudio, bool finderQuickPreviewSpaceCloses);

  static constexpr ClosedRange playbackRateRange{0.25, 4};
  static constexpr ClosedRange volumeRange{0, 1};
  static constexpr ClosedRange windowOpacityRange{0.3, 1};

  // Rate 1, volume 0.85, resume, sidecar and dual subtitles on, default style, neutral adjustments and
  // equalizer, opacity 1, remux on, repeat off, Space closes the quick preview; every other switch off.
  static StrevioSettings defaultSettings() { return StrevioSettings(); }

  double playbackRate;
  double volume;
  bool isMuted;
  bool resumePlayback;
  bool autoLoadSidecarSubtitles;
  bool dualSubtitleEnabled;
  DualSubtitleStyle subtitleStyle;
  VideoAdjustmentConfig adjustments;
  bool hideDockIcon;
  bool isPinnedOnTop;
  AudioEqualizerConfig equalizer;
  double windowOpacity;
  bool autoRemuxUnsupportedContainers;
  bool autoQueueFolderMedia;
  // The permission input of the protected-folder rule.
  bool allowProtectedFolderAutoScan;
  PlaylistRepeatMode repeatMode;
  bool isShuffleEnabled;
  bool finderQuickPreviewEnabled;
  bool finderQuickPreviewIncludeAudio;
  bool finderQuickPreviewSpaceCloses;

  // All twenty keys.
  nlohmann::json toJson() const;
  // Tolerant, then sanitised. A wrong type, an unknown repeat mode, or a nested record that fails its own
  // decoding (the style needs all five keys) throws platform::JsonDecodingError.
  static StrevioSettings fromJson(const nlohmann::json& value, const std::string& path = "");

  // Exact comparison of every field; the library store skips a save when the record is unchanged.
  friend bool operator==(const StrevioSettings&, const StrevioSettings&) = default;
};

}  // namespace strevio
