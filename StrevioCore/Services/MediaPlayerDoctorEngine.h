#pragma once
// The player's health check: a fixed sequence of checks over the library, the subtitle and playlist
// engines, the optional helper tools and, when one is named, a target media or subtitle file. It only
// reads: one copy of the library is taken under the store's lock and no file is ever written. Nothing
// here throws; every problem found becomes a check status.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/Url/Url.h"
#include "StrevioCore/Services/PlaybackLibrarySnapshot.h"
#include "StrevioCore/Services/PlaybackLibraryStore.h"
#include "StrevioCore/Services/StrevioDoctorCheck.h"
#include "StrevioCore/Services/StrevioDoctorReport.h"
#include "StrevioCore/Services/StrevioDoctorSeverity.h"

namespace strevio::MediaPlayerDoctorEngine {

struct Summary {
  StrevioDoctorSeverity overall = StrevioDoctorSeverity::pass;
  int64_t score = 100;
  std::string text;
};

// The checks run one after another on the worker pool; the caller's executor resumes with the report.
// The store must outlive the returned operation.
asio::awaitable<StrevioDoctorReport> run(const PlaybackLibraryStore& store, std::optional<platform::Url> targetFileURL);

// Check "library-store": local playlist entries missing on disk (remote streams are never looked up).
// A document that is there but could not be read (readFailure) is a warning naming the file and the
// cause, whatever the snapshot holds (the store then holds the default library).
StrevioDoctorCheck evaluateLibrary(const PlaybackLibrarySnapshot& snapshot, const platform::Url& storeURL,
                                   const std::optional<PlaybackLibraryStoreReadFailure>& readFailure = std::nullopt);
// Check "subtitle-m3u-engines": a self-test of the SRT reader, retimer, SDH stripper, WebVTT writer and
// M3U reader on built-in samples.
StrevioDoctorCheck checkSubtitleAndM3UEngines();
// Check "target-media": a subtitle file is parsed; a media file goes through the preflight and, when it
// plays directly, the media probe.
asio::awaitable<StrevioDoctorCheck> checkTargetFile(platform::Url url);
Summary summarize(const std::vector<StrevioDoctorCheck>& checks);

// The folders where the helper-tools check looks for ffmpeg and yt-dlp, in order.
std::vector<std::string> defaultHelperToolDirectories();
// Replaces those folders for the whole process, so that tests can make an installed tool look missing;
// nullopt restores the defaults.
void replaceHelperToolDirectories(std::optional<std::vector<std::string>> directories);

}  // namespace strevio::MediaPlayerDoctorEngine
