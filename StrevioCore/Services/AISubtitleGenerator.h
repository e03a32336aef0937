#pragma once
// Turns the speech of a local media file into a subtitle track, on the device's speech recogniser or
// through the whisper.cpp command-line tool with a GGML model, and saves such cues as an SRT file
// beside the media. Both engines end in a track of the format `generated`.
//
// One generator may serve any number of runs at once; a run keeps what it needs, so the generator may
// be destroyed while runs are under way. Runs resume on the executor of the awaiting coroutine; the
// progress handler is called from background threads. Only the two tool runs (ffmpeg, whisper)
// observe the cancellation handle.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio.hpp>

#include "Platform/Speech/SpeechRecognitionService.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/SubtitleCue.h"
#include "StrevioCore/Models/SubtitleTrack.h"
#include "StrevioCore/Services/AISubtitleEngineChoice.h"
#include "StrevioCore/Services/AISubtitleProgress.h"
#include "StrevioCore/Services/AISubtitleWordTiming.h"
#include "TarnKit/System/TarnProcessCancellation.h"

namespace tarn {
class TarnAppLogger;
}

namespace strevio {

class AISubtitleGenerator final {
 public:
  using ProgressHandler = std::function<void(const AISubtitleProgress&)>;

  static constexpr std::string_view kLogCategory = "ai-subtitle";
  // The per-user temporary root that holds extracted audio and whisper work folders.
  static constexpr std::string_view kTemporaryRootName = "StrevioAI";
  static constexpr int kWhisperSampleRate = 16000;
  // Grouping of words into cues.
  static constexpr double kMaximumWordGap = 0.65;
  static constexpr double kMaximumCueSpan = 4.5;
  static constexpr std::size_t kMaximumCueWords = 10;
  static constexpr std::size_t kMaximumCueLength = 66;
  static constexpr std::size_t kSentenceEndMinimumWords = 4;
  static constexpr double kMinimumCueDuration = 0.6;
  static constexpr double kMinimumLastWordDuration = 0.35;

  // Locates whisper-cli (else whisper-cpp) and ffmpeg, uses the platform's speech recogniser and the
  // "Strevio" logger.
  AISubtitleGenerator();
  // The given tools (absent ones are missing); a null service or logger takes the default.
  AISubtitleGenerator(std::optional<platform::Url> whisperExecutableURL,
                      std::optional<platform::Url> ffmpegExecutableURL,
                      std::shared_ptr<platform::SpeechRecognitionService> speech = nullptr,
                      std::shared_ptr<tarn::TarnAppLogger> logger = nullptr);

  const std::optional<platform::Url>& whisperExecutableURL() const;
  const std::optional<platform::Url>& ffmpegExecutableURL() const;
  // Whether the tool is there; the model is not looked at.
  bool isWhisperAvailable() const;

  // The first GGML model (a "*.bin" file whose name holds "ggml", else any "*.bin" file) of the first
  // model folder that has one; never fails.
  std::optional<platform::Url> detectDefaultWhisperModelURL() const;
  // The model folders in search order: $XDG_DATA_HOME/Veyra/Strevio/models, ~/.cache/whisper,
  // /opt/homebrew/share/whisper-cpp.
  static std::vector<std::string> whisperModelFolders();
  static std::optional<platform::Url> findWhisperModel(const std::vector<std::string>& folders);

  // The track of the media's speech. Throws AISubtitleError, the process runner's errors (the tool
  // cannot start, or the run was cancelled), platform::FileError and platform::MediaAssetError.
  asio::awaitable<SubtitleTrack> generateSubtitles(
      platform::Url mediaURL, std::string localeIdentifier, AISubtitleEngineChoice engine,
      std::optional<platform::Url> whisperModelURL = std::nullopt,
      std::shared_ptr<tarn::TarnProcessCancellation> cancellation = nullptr, ProgressHandler onProgress = {}) const;

  // Writes the cues as SRT beside the media, replacing any file there: Talk.mp4 with "tr" gives
  // Talk.tr.ai.srt, with "" Talk.ai.srt. Throws platform::FileError.
  static platform::Url saveSidecarSRT(const std::vector<SubtitleCue>& cues, const platform::Url& mediaURL,
                                      std::string_view languageCode);
  static std::vector<SubtitleCue> groupWordTimings(const std::vector<AISubtitleWordTiming>& words);

  // The first two characters of the locale identifier, lower-cased.
  static std::string languageCode(std::string_view localeIdentifier);
  // What follows "-l": the code when it is one or more ASCII letters, else "auto", so that no code can
  // be read by the tool as an option of its own.
  static std::string whisperLanguageArgument(std::string_view languageCode);
  // The command lines, without the executable.
  static std::vector<std::string> whisperArguments(const std::string& modelPath, std::string_view languageCode,
                                                   const std::string& outputBase, const std::string& wavPath);
  static std::vector<std::string> ffmpegArguments(const std::string& mediaPath, const std::string& wavPath);
  // "Talk [Whisper AI · EN]".
  static std::string trackName(const platform::Url& mediaURL, AISubtitleEngineChoice engine,
                               std::string_view languageCode);
  // Whether the speech recogniser reads the file as it is (by its extension).
  static bool isDirectlyRecognizable(const platform::Url& mediaURL);
  // The canonical 44-byte RIFF/WAVE header for integer PCM, then the data. Throws
  // AISubtitleError::audioExtractionFailed when the data is too long for the header's sizes.
  static std::string wrapPCMAsWAV(const std::vector<uint8_t>& pcmData, uint32_t sampleRate, uint16_t channels,
                                  uint16_t bitsPerSample);

  struct Setup;

 private:
  std::shared_ptr<const Setup> setup_;
};

}  // namespace strevio
