#pragma once
// Decides, before a source is opened, whether it plays directly with the platform player, through the
// live stream bridge, or not at all, and explains a refusal in the user's language. Built for files
// still being written: downloads with a wrapper extension, pre-allocated torrent files, MP4 files
// whose index has not arrived, containers the platform player cannot open.
//
// Nothing here throws: every problem of a source becomes a blocked plan with a diagnostic. File reads
// are bounded (one status read, up to three existence checks, a head of at most 64 KiB, at most 64 box
// headers and a tail of at most 128 KiB) and nothing is cached, so any thread may call at any time.
//
// Diagnostic and label texts are resolved in TarnLanguage::current() unless a language is given.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Files/ReadOnlyFile.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/DetectedMediaContainer.h"
#include "StrevioCore/Engine/MP4StructureProbe.h"
#include "StrevioCore/Engine/PartialMediaDiagnostic.h"
#include "StrevioCore/Engine/PartialMediaPlaybackPlan.h"
#include "StrevioCore/Engine/PartialMediaPreflightReport.h"
#include "StrevioCore/Models/IncompleteDownloadFilename.h"
#include "TarnKit/Localization/TarnLanguage.h"

namespace strevio::PartialMediaPreflightEngine {

// The 12 lower-case wrapper extensions of files still being downloaded ("part", "crdownload", ...).
const std::set<std::string, std::less<>>& incompleteWrapperExtensions();

// The wrapper extension of a download in progress and the extension beneath it; without a wrapper the
// underlying extension is the file's own (lower case, absent when empty).
UnwrappedFilename unwrapFilename(const platform::Url& url);
bool isIncompleteWrapperURL(const platform::Url& url);

// The container of a file's first bytes (only the first 4,096 are looked at).
DetectedMediaContainer sniffContainer(std::string_view head, std::optional<std::string_view> underlyingExtension);
// The top-level box walk of an MP4/MOV file, read through one descriptor; an unreadable file gives the
// empty probe.
MP4StructureProbe inspectMP4Structure(const std::string& path, int64_t logicalSize);
MP4StructureProbe inspectMP4Structure(const platform::ReadOnlyFile& file, int64_t logicalSize);

// Sniffed ogg, mp3, flac or wav; for no container, an empty head or an unknown one, the (underlying)
// extension names an audio format; false for every other container.
bool isLikelyAudioFile(const platform::Url& url, std::optional<DetectedMediaContainer> detectedContainer);

// Remote sources: a download wrapper or a remux-candidate extension needs the bridge, everything else
// (HLS playlists and URLs without an extension included) plays directly.
PartialMediaPlaybackPlan planForRemoteStream(const platform::Url& url, bool hasFFmpeg,
                                             std::optional<tarn::TarnLanguage> language = std::nullopt);

// The diagnostic for a source that needs the bridge when no ffmpeg is installed.
PartialMediaDiagnostic ffmpegRequiredDiagnostic(std::string_view containerLabel, std::string_view context,
                                                std::optional<tarn::TarnLanguage> language = std::nullopt);

// The diagnostic for a bridge session whose folder's file system ran out of room; names the folder and
// the condition, never the source.
PartialMediaDiagnostic noSpaceDiagnostic(std::string_view folder, std::string_view details,
                                         std::optional<tarn::TarnLanguage> language = std::nullopt);

// The diagnostic for a stream whose ffmpeg kept stopping before the source's end: where it stopped,
// how, and ffmpeg's last lines as technical details.
PartialMediaDiagnostic interruptedStreamDiagnostic(const platform::Url& sourceURL, double stoppedAtSeconds,
                                                   std::string_view howItEnded, std::string_view errorOutput,
                                                   std::optional<tarn::TarnLanguage> language = std::nullopt);

// Inspects a local file: its status (logical size, allocated blocks, modification time), companion
// control files, its head and, for MP4/MOV, its box layout.
PartialMediaPreflightReport inspectLocalFile(const platform::Url& url, bool hasFFmpeg,
                                             platform::Date now = platform::Date::now(),
                                             std::optional<tarn::TarnLanguage> language = std::nullopt);

// ffmpeg's error output (or the bridge's own start-up timeout text) tells of a server that could not be
// reached or stopped sending: a network problem, which no other encoding profile would get past.
bool isNetworkFailure(std::string_view errorOutput);

// Turns ffmpeg's error output from a failed first bridge pass into a diagnostic; the last six lines of
// the output become its technical details.
PartialMediaDiagnostic classifyFFmpegFailure(std::string_view errorOutput, const platform::Url& sourceURL,
                                             const std::optional<PartialMediaPreflightReport>& preflight,
                                             std::optional<tarn::TarnLanguage> language = std::nullopt);

}  // namespace strevio::PartialMediaPreflightEngine
