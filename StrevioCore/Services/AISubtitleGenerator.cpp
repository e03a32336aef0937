/*
 * Makes timed subtitle cues from the speech in a local media file and wraps them in a track. A run
 * starts in generateSubtitles, which rejects remote URLs and then awaits one of two routes. The
 * speech route asks for permission, obtains an audio file and awaits the recognizer; the whisper
 * route prepares a WAV, runs the command-line tool and parses the SRT file it leaves. Both routes
 * hand back a plain list of cues, so the check for an empty result, the logging and the naming of
 * the track happen once, at the end. Runs share just the constant Setup, and temporary files
 * belong to scope guards inside the run that made them.
 */
#include "StrevioCore/Services/AISubtitleGenerator.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <set>
#include <utility>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Files/PerUserTemporaryRoot.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Media/MediaAssetError.h"
#include "Platform/Media/MediaClipExporter.h"
#include "Platform/Media/MediaPCMReader.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Services/AISubtitleError.h"
#include "StrevioCore/Services/AISubtitleRecognitionBox.h"
#include "TarnKit/System/TarnBinaryLocator.h"
#include "TarnKit/System/TarnProcessRunner.h"
#include "TarnKit/Utilities/TarnAppLogger.h"

namespace strevio {

// Filled in once by makeSetup and from then on reached through pointers to const. Each run holds
// its own shared pointer, so concurrent runs can read it without a lock and it outlives a
// destroyed generator.
struct AISubtitleGenerator::Setup {
  std::optional<platform::Url> whisper;
  std::optional<platform::Url> ffmpeg;
  std::shared_ptr<platform::SpeechRecognitionService> speech;
  std::shared_ptr<tarn::TarnAppLogger> logger;
};

namespace {

using Setup = AISubtitleGenerator::Setup;
using ProgressHandler = AISubtitleGenerator::ProgressHandler;

std::optional<platform::Url> locateTool(std::string_view name) {
  return tarn::TarnBinaryLocator::locate(name, platform::Bundle::main(), {});
}

std::shared_ptr<const Setup> makeSetup(std::optional<platform::Url> whisper, std::optional<platform::Url> ffmpeg,
                                       std::shared_ptr<platform::SpeechRecognitionService> speech,
                                       std::shared_ptr<tarn::TarnAppLogger> logger) {
  auto setup = std::make_shared<Setup>();
  setup->whisper = std::move(whisper);
  setup->ffmpeg = std::move(ffmpeg);
  // Runs dereference the speech service and the logger without a null check, so a missing one must
  // be replaced by the shared default here. The two tool URLs stay optional, because a run can do
  // without ffmpeg and reports a missing whisper itself.
  setup->speech = speech ? std::move(speech) : platform::SpeechRecognitionService::shared();
  setup->logger = logger ? std::move(logger) : tarn::TarnAppLogger::shared("Strevio");
  return setup;
}

void report(const ProgressHandler& onProgress, double fraction, std::string en, std::string tr,
            int64_t partialCueCount = 0) {
  // Calling an empty std::function throws std::bad_function_call, and an empty handler is the
  // default argument of generateSubtitles, so the test is needed before each report.
  if (onProgress) onProgress(AISubtitleProgress(fraction, std::move(en), std::move(tr), partialCueCount));
}

// Deletes a work folder, or one temporary file, when the scope ends by any way; never fails.
class ScopedRemoval {
 public:
  // A guard without a path removes nothing. The speech route uses that when the audio file is the
  // user's own media.
  explicit ScopedRemoval(std::optional<std::string> path) : path_(std::move(path)) {}
  ~ScopedRemoval() { removeNow(); }
  ScopedRemoval(const ScopedRemoval&) = delete;
  ScopedRemoval& operator=(const ScopedRemoval&) = delete;

  void removeNow() {
    if (!path_) return;
    std::error_code ignored;
    // The error_code overload keeps file system failures from being thrown; an exception leaving
    // the destructor would end the process. A path that is already gone is no error for
    // remove_all.
    std::filesystem::remove_all(*path_, ignored);
    // Forgetting the path makes a second call, including the one from the destructor, do nothing.
    path_.reset();
  }

 private:
  std::optional<std::string> path_;
};

// Turns the callback of the speech service into something a coroutine can await. It returns
// normally when access is granted and throws speechPermissionDenied otherwise; access granted
// earlier ends it at once without a new request.
asio::awaitable<void> requestSpeechAuthorization(std::shared_ptr<platform::SpeechRecognitionService> speech) {
  if (speech->authorizationStatus() == platform::SpeechAuthorizationStatus::authorized) co_return;
  const auto executor = co_await asio::this_coro::executor;
  auto initiation = [speech, executor](auto handler) {
    // While the run waits for the answer nothing else may be queued on its executor. Tracked work
    // keeps an io_context from running out of work and returning before the callback arrives.
    auto tracked = asio::prefer(executor, asio::execution::outstanding_work.tracked);
    // The completion handler of use_awaitable can be moved but not copied. Behind a shared pointer
    // it can sit in a callback that is copied.
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    auto answered = std::make_shared<std::atomic<bool>>(false);
    speech->requestAuthorization([shared, answered, tracked](platform::SpeechAuthorizationStatus status) mutable {
      // A second answer has no caller left to resume.
      if (answered->exchange(true)) return;
      // The answer may come on a thread of the service, so the handler is posted to the run's
      // executor instead of being called in place.
      platform::postHandingOverWork(tracked,
                                    [shared = std::move(shared), status]() mutable { std::move (*shared)(status); });
    });
  };
  const platform::SpeechAuthorizationStatus status =
      co_await asio::async_initiate<const asio::use_awaitable_t<>, void(platform::SpeechAuthorizationStatus)>(
          std::move(initiation), asio::use_awaitable);
  // Any status other than authorized counts as a refusal, also one that leaves the question
  // undecided.
  if (status != platform::SpeechAuthorizationStatus::authorized) throw AISubtitleError::speechPermissionDenied();
}

// Returns the media URL itself when the recognizer can read the file directly, else the URL of a
// newly exported file in the temporary root. The caller compares the result with its input to
// learn whether there is a file to delete, so a direct file must come back unchanged. It blocks
// while exporting and is therefore run on a worker.
platform::Url extractAudioToM4A(const platform::Url& mediaURL) {
  if (AISubtitleGenerator::isDirectlyRecognizable(mediaURL)) return mediaURL;
  const std::string root = platform::PerUserTemporaryRoot::ensure(AISubtitleGenerator::kTemporaryRootName);
  const std::string output = platform::FilePaths::appending(root, "extract-" + platform::Uuid().uuidString() + ".m4a");
  platform::FileIO::removeFile(output);
  try {
    platform::MediaClipExporter::exportM4A(mediaURL.path(), output);
  } catch (const platform::MediaAssetError& error) {
    throw AISubtitleError::audioExtractionFailed(error.what());
  }
  // An export that returns without an exception is not taken as proof of success; the recognizer
  // would otherwise be given a path with nothing behind it.
  if (!platform::FileIO::exists(output)) throw AISubtitleError::audioExtractionFailed("The export left no file.");
  return platform::Url::fileURL(output);
}

// Runs one recognition and resumes with its cues. Partial results go to onPartialCount through the
// box, while the final cues or the error resume the coroutine.
asio::awaitable<std::vector<SubtitleCue>> recognizeAudioFileWithSpeech(
    std::shared_ptr<platform::SpeechRecognitionService> speech, std::string audioPath, std::string localeIdentifier,
    AISubtitleRecognitionBox::PartialCount onPartialCount) {
  const std::shared_ptr<platform::SpeechRecognizer> recognizer = speech->recognizer(localeIdentifier);
  if (!recognizer || !recognizer->isAvailable()) throw AISubtitleError::recognizerUnavailable(localeIdentifier);
  platform::SpeechRecognitionRequest request;
  request.audioPath = std::move(audioPath);
  // Without partial results there would be no cue counts to report between the start and the end
  // of the recognition.
  request.shouldReportPartialResults = true;
  request.addsPunctuation = true;
  // On-device work is demanded just where the recognizer supports it, so that a locale without
  // that support is not refused for this reason alone.
  request.requiresOnDeviceRecognition = recognizer->supportsOnDeviceRecognition();

  const auto executor = co_await asio::this_coro::executor;
  auto initiation = [recognizer, request = std::move(request), onPartialCount = std::move(onPartialCount),
                     executor](auto handler) mutable {
    auto tracked = asio::prefer(executor, asio::execution::outstanding_work.tracked);
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    // The box lets exactly one delivery through, so the handler is moved from once.
    auto box = std::make_shared<AISubtitleRecognitionBox>(
        [shared, tracked](std::exception_ptr error, std::vector<SubtitleCue> cues) mutable {
          platform::postHandingOverWork(tracked, [shared = std::move(shared), error, cues = std::move(cues)]() mutable {
            std::move (*shared)(error, std::move(cues));
          });
        },
        std::move(onPartialCount));
    // The callback owns the box and the recognizer, so both live for as long as the service holds
    // on to the callback.
    recognizer->recognize(std::move(request),
                          [box, recognizer](const std::optional<platform::SpeechRecognitionResult>& result,
                                            const std::optional<platform::SpeechRecognitionError>& error) {
                            box->handle(result, error);
                          });
  };
  // With an exception_ptr as the first argument of the completion signature, Asio rethrows a
  // non-null error at this co_await and otherwise yields the vector alone.
  std::vector<SubtitleCue> cues =
      co_await asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr, std::vector<SubtitleCue>)>(
          std::move(initiation), asio::use_awaitable);
  co_return cues;
}

asio::awaitable<std::vector<SubtitleCue>> generateWithAppleSpeech(std::shared_ptr<const Setup> setup,
                                                                  platform::Url mediaURL, std::string localeIdentifier,
                                                                  ProgressHandler onProgress) {
  report(onProgress, 0.08, "Requesting Apple Speech permission...", "Apple Konuşma Tanıma izni isteniyor...");
  // Permission comes before the extraction, so a refusal costs no export and leaves no temporary
  // file.
  co_await requestSpeechAuthorization(setup->speech);

  report(onProgress, 0.22, "Extracting audio track (M4A)...", "Ses izi çıkarılıyor (M4A)...");
  auto extract = [mediaURL] { return extractAudioToM4A(mediaURL); };
  const platform::Url audioURL = co_await platform::runOnWorker(std::move(extract));
  // Just an exported file is owned by the guard; deleting when both URLs are equal would remove
  // the user's media. The guard stands before the recognition so that the file lasts until the
  // recognizer is done and still goes away if it throws.
  ScopedRemoval extracted(audioURL == mediaURL ? std::nullopt : std::optional<std::string>(audioURL.path()));

  report(onProgress, 0.45, "Transcribing locally with Apple Speech...", "Apple Speech ile yerel döküm yapılıyor...");
  auto onPartialCount = [onProgress](int64_t count) {
    const std::string n = std::to_string(count);
    report(onProgress, 0.72, "Recognizing dialogue (" + n + " cues)...", "Konuşmalar tanınıyor (" + n + " satır)...",
           count);
  };
  std::vector<SubtitleCue> cues = co_await recognizeAudioFileWithSpeech(setup->speech, audioURL.path(),
                                                                        localeIdentifier, std::move(onPartialCount));
  // Removed ahead of the last report, so the exported audio has been dealt with by the time the
  // handler sees 1.0.
  extracted.removeNow();
  report(onProgress, 1.0, "Subtitle generation complete.", "Altyazı üretimi tamamlandı.",
         static_cast<int64_t>(cues.size()));
  co_return cues;
}

// Decodes the audio inside this process and writes it as a WAV, for use without ffmpeg. A missing
// track and a failed decode become audioExtractionFailed, while other media errors keep their own
// type.
void extractLinearPCM16kWAV(const platform::Url& mediaURL, const std::string& wavPath) {
  std::vector<uint8_t> pcm;
  try {
    pcm = platform::MediaPCMReader::readMono16k(mediaURL.path());
  } catch (const platform::MediaAssetError& error) {
    if (error.reason() == platform::MediaAssetError::Reason::noSuitableTrack) {
      throw AISubtitleError::audioExtractionFailed("No audio track found in media.");
    }
    if (error.reason() == platform::MediaAssetError::Reason::decodeFailed) {
      throw AISubtitleError::audioExtractionFailed(error.what());
    }
    // The file could not be opened at all: the media layer's own error.
    throw;
  }
  // The header values must describe exactly what readMono16k delivers, since the samples are
  // copied as they are. At 16000 Hz, one channel and 16 bits, one second is 32000 bytes.
  platform::FileIO::writeFileAtomically(wavPath, AISubtitleGenerator::wrapPCMAsWAV(pcm, 16000, 1, 16));
}

// Tries ffmpeg first when it was located and falls back to the built-in reader when it is absent,
// exits with an error or leaves no file. An exception from the runner, such as the one for a
// cancelled run, is not caught, so cancelling does not start the fallback.
asio::awaitable<void> prepare16kMonoWAV(std::shared_ptr<const Setup> setup, platform::Url mediaURL, std::string wavPath,
                                        std::shared_ptr<tarn::TarnProcessCancellation> cancellation) {
  if (setup->ffmpeg) {
    auto run = [executable = *setup->ffmpeg, arguments = AISubtitleGenerator::ffmpegArguments(mediaURL.path(), wavPath),
                cancellation] {
      return tarn::TarnProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, true, cancellation);
    };
    const tarn::TarnProcessResult result = co_await platform::runOnWorker(std::move(run));
    if (result.exitCode == 0 && platform::FileIO::exists(wavPath)) co_return;
  }
  auto extract = [mediaURL, wavPath] { extractLinearPCM16kWAV(mediaURL, wavPath); };
  co_await platform::runOnWorker(std::move(extract));
}

asio::awaitable<std::vector<SubtitleCue>> generateWithWhisperCLI(
    std::shared_ptr<const Setup> setup, platform::Url mediaURL, std::string languageCode,
    std::optional<platform::Url> modelURL, std::shared_ptr<tarn::TarnProcessCancellation> cancellation,
    ProgressHandler onProgress) {
  // Tool and model are checked before anything is written or reported, so a run that cannot
  // succeed leaves no work folder.
  if (!setup->whisper) throw AISubtitleError::whisperNotInstalled();
  if (!modelURL || !platform::FileIO::exists(modelURL->path())) throw AISubtitleError::whisperModelMissing();

  const std::string root = platform::PerUserTemporaryRoot::ensure(AISubtitleGenerator::kTemporaryRootName);
  const std::string workFolder =
      platform::FilePaths::appending(root, "StrevioWhisper-" + platform::Uuid().uuidString().substr(0, 8));
  // Mode 0700 lets just the owner look into the folder, which will hold the extracted speech and
  // its transcript.
  platform::FileIO::createDirectories(workFolder, 0700);
  // One guard on the folder covers the WAV and the SRT alike, whichever step throws. The cues are
  // parsed into memory before the scope ends, so nothing returned depends on these files.
  ScopedRemoval removal(workFolder);

  report(onProgress, 0.2, "Preparing 16 kHz mono WAV for Whisper...", "Whisper için 16 kHz mono WAV hazırlanıyor...");
  const std::string wavPath = platform::FilePaths::appending(workFolder, "audio.wav");
  co_await prepare16kMonoWAV(setup, mediaURL, wavPath, cancellation);

  report(onProgress, 0.55, "Running local whisper-cli inference...", "Yerel whisper-cli modeli çalıştırılıyor...");
  const std::string outputBase = platform::FilePaths::appending(workFolder, "output");
  auto run = [executable = *setup->whisper,
              arguments = AISubtitleGenerator::whisperArguments(modelURL->path(), languageCode, outputBase, wavPath),
              cancellation] {
    return tarn::TarnProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, true, cancellation);
  };
  const tarn::TarnProcessResult result = co_await platform::runOnWorker(std::move(run));
  if (result.exitCode != 0) throw AISubtitleError::whisperExecutionFailed(result.stderrString());

  // Standard output is not read: the cues come from the file alone, which must be UTF-8.
  std::optional<std::string> text;
  // An unreadable file just leaves the text unset, so that a missing file and one that is not
  // valid UTF-8 end in the same error below.
  try {
    text = platform::FileIO::readFile(outputBase + ".srt");
  } catch (const platform::FileError&) {
  }
  if (!text || !platform::UnicodeText::isValidUTF8(*text)) {
    throw AISubtitleError::whisperExecutionFailed("Expected SRT output file was not produced.");
  }
  std::vector<SubtitleCue> cues = SubtitleParser::parseSRT(*text);
  report(onProgress, 1.0, "Whisper transcription complete.", "Whisper dökümü tamamlandı.",
         static_cast<int64_t>(cues.size()));
  co_return cues;
}

}  // namespace

AISubtitleGenerator::AISubtitleGenerator() {
  std::optional<platform::Url> whisper = locateTool("whisper-cli");
  // The second name is looked up just when the first is not found, so whisper-cli wins where both
  // are installed.
  if (!whisper) whisper = locateTool("whisper-cpp");
  setup_ = makeSetup(std::move(whisper), locateTool("ffmpeg"), nullptr, nullptr);
}

AISubtitleGenerator::AISubtitleGenerator(std::optional<platform::Url> whisperExecutableURL,
                                         std::optional<platform::Url> ffmpegExecutableURL,
                                         std::shared_ptr<platform::SpeechRecognitionService> speech,
                                         std::shared_ptr<tarn::TarnAppLogger> logger)
    : setup_(makeSetup(std::move(whisperExecutableURL), std::move(ffmpegExecutableURL), std::move(speech),
                       std::move(logger))) {}

const std::optional<platform::Url>& AISubtitleGenerator::whisperExecutableURL() const { return setup_->whisper; }
const std::optional<platform::Url>& AISubtitleGenerator::ffmpegExecutableURL() const { return setup_->ffmpeg; }
bool AISubtitleGenerator::isWhisperAvailable() const { return setup_->whisper.has_value(); }

std::vector<std::string> AISubtitleGenerator::whisperModelFolders() {
  return {platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra/Strevio/models"),
          platform::FilePaths::appending(platform::FilePaths::homeDirectory(), ".cache/whisper"),
          "/opt/homebrew/share/whisper-cpp"};
}

// Folder order outranks the file name. With "base.bin" alone in the first folder and
// "ggml-small.bin" in the second, the result is "base.bin"; with both in one folder it is
// "ggml-small.bin", however they are listed.
std::optional<platform::Url> AISubtitleGenerator::findWhisperModel(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    DIR* directory = ::opendir(folder.c_str());
    // A folder that does not exist or cannot be opened is passed over, and the search goes on with
    // the next.
    if (directory == nullptr) continue;
    // Entries in the order the file system lists them; folders are never models.
    std::vector<std::string> binFiles;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      // The extension is compared in lower case, so "MODEL.BIN" is a candidate too.
      if (platform::UnicodeText::lowercased(platform::FilePaths::extension(name)) != "bin") continue;
      const std::string path = platform::FilePaths::appending(folder, name);
      if (platform::FileIO::isDirectory(path)) continue;
      binFiles.push_back(path);
    }
    ::closedir(directory);
    for (const std::string& path : binFiles) {
      const std::string name = platform::UnicodeText::lowercased(platform::FilePaths::lastComponent(path));
      if (name.find("ggml") != std::string::npos) return platform::Url::fileURL(path);
    }
    if (!binFiles.empty()) return platform::Url::fileURL(binFiles.front());
  }
  return std::nullopt;
}

std::optional<platform::Url> AISubtitleGenerator::detectDefaultWhisperModelURL() const {
  return findWhisperModel(whisperModelFolders());
}

asio::awaitable<SubtitleTrack> AISubtitleGenerator::generateSubtitles(
    platform::Url mediaURL, std::string localeIdentifier, AISubtitleEngineChoice engine,
    std::optional<platform::Url> whisperModelURL, std::shared_ptr<tarn::TarnProcessCancellation> cancellation,
    ProgressHandler onProgress) const {
  // Taken before the first suspension: the generator itself may be gone by the time the run resumes.
  const std::shared_ptr<const Setup> setup = setup_;
  if (!mediaURL.isFileURL()) throw AISubtitleError::remoteStreamNotSupported();
  // The short code goes to whisper and into the track, while the speech recognizer gets the full
  // identifier. For "tr-TR" these are "tr" and "tr-TR".
  const std::string code = languageCode(localeIdentifier);

  std::vector<SubtitleCue> cues;
  if (engine == AISubtitleEngineChoice::whisperCLI) {
    // A model given by the caller is used without a search. If none is found the empty value is
    // passed on, and generateWithWhisperCLI reports the missing model.
    std::optional<platform::Url> model =
        whisperModelURL ? std::move(whisperModelURL) : findWhisperModel(whisperModelFolders());
    cues = co_await generateWithWhisperCLI(setup, mediaURL, code, std::move(model), std::move(cancellation),
                                           std::move(onProgress));
  } else {
    cues = co_await generateWithAppleSpeech(setup, mediaURL, localeIdentifier, std::move(onProgress));
  }
  // One test serves both engines, after they have reported 1.0. A handler can therefore see
  // completion for a run that still ends in emptyTranscription.
  if (cues.empty()) throw AISubtitleError::emptyTranscription();

  const std::string label(engine.trackLabel());
  setup->logger->info(
      "Generated " + std::to_string(cues.size()) + " AI subtitle cues via " + label + " (" + localeIdentifier + ")",
      kLogCategory);
  co_return SubtitleTrack(platform::Uuid(), trackName(mediaURL, engine, code), code, SubtitleFormat::generated,
                          std::move(cues), 0, std::nullopt);
}

platform::Url AISubtitleGenerator::saveSidecarSRT(const std::vector<SubtitleCue>& cues, const platform::Url& mediaURL,
                                                  std::string_view languageCode) {
  const std::string base = platform::FilePaths::deletingExtension(mediaURL.path());
  // Normalising makes " TR " and "tr" name the same file. A code of whitespace alone counts as
  // empty and leaves the language out of the name.
  const std::string language =
      platform::UnicodeText::lowercased(platform::UnicodeText::trimmingWhitespaceAndNewlines(languageCode));
  const std::string suffix = language.empty() ? "ai.srt" : language + ".ai.srt";
  const std::string path = base + "." + suffix;
  platform::FileIO::writeFileAtomically(path, SubtitleParser::exportSRT(cues));
  return platform::Url::fileURL(path);
}

// Collects words in a buffer in one pass and closes a cue when the next word would break a limit.
// Words are taken in the order given and not sorted, so the caller supplies them by time.
std::vector<SubtitleCue> AISubtitleGenerator::groupWordTimings(const std::vector<AISubtitleWordTiming>& words) {
  struct Word {
    std::string text;
    double start;
    double duration;
  };
  std::vector<SubtitleCue> cues;
  std::vector<Word> buffer;
  // Counts one extra for each word as its separating space, so it is one more than the length of
  // the joined text. Words of 5 and 3 characters give 10 for a text of 9, and the limit of 66 thus
  // admits 65 visible characters.
  std::size_t runningLength = 0;

  const auto flush = [&] {
    if (buffer.empty()) return;
    std::string joined;
    for (const Word& word : buffer) {
      if (!joined.empty()) joined += ' ';
      joined += word.text;
    }
    std::string text = platform::UnicodeText::trimmingWhitespaceAndNewlines(joined);
    if (!text.empty()) {
      const Word& first = buffer.front();
      const Word& last = buffer.back();
      // The end satisfies two minimums, one for the whole cue and one for its last word. A single
      // word at 2.0 lasting 0.1 gives max(2.6, 2.35), so the cue ends at 2.6.
      const double end =
          std::max(first.start + kMinimumCueDuration, last.start + std::max(last.duration, kMinimumLastWordDuration));
      cues.emplace_back(platform::Uuid(), static_cast<int64_t>(cues.size()) + 1, first.start, end, std::move(text));
    }
    buffer.clear();
    runningLength = 0;
  };

  for (const AISubtitleWordTiming& timing : words) {
    std::string text = platform::UnicodeText::trimmingWhitespaceAndNewlines(timing.text);
    // Skipping blank words also keeps the later look at the last character valid, since back() on
    // an empty string is undefined.
    if (text.empty()) continue;
    // The record clamps already; values changed after construction are clamped again here.
    const AISubtitleWordTiming clamped(text, timing.startTime, timing.duration);
    // Graphemes are counted instead of bytes: "ş" takes two bytes in UTF-8 but one place on
    // screen.
    const std::size_t length = platform::UnicodeText::graphemeCount(text);
    if (!buffer.empty()) {
      const Word& first = buffer.front();
      const Word& last = buffer.back();
      const char lastCharacter = last.text.back();
      const bool sentenceEnded = lastCharacter == '.' || lastCharacter == '?' || lastCharacter == '!';
      // The span includes the new word: a cue begun at 1.0 cannot take a word ending at 5.6, as
      // 4.6 exceeds 4.5. An eleventh word always opens a new cue. Sentence punctuation closes a
      // cue just from four words on, so "Yes." stays joined to what follows. An empty buffer skips
      // these tests, so a single word over a limit still gets its own cue.
      if (clamped.startTime - (last.start + last.duration) > kMaximumWordGap ||
          clamped.startTime + clamped.duration - first.start > kMaximumCueSpan ||
          buffer.size() > kMaximumCueWords - 1 || runningLength + length + 1 > kMaximumCueLength ||
          (sentenceEnded && buffer.size() >= kSentenceEndMinimumWords)) {
        flush();
      }
    }
    buffer.push_back({std::move(text), clamped.startTime, clamped.duration});
    runningLength += length + 1;
  }
  // The loop closes a cue just when another word arrives, so the last one would be lost without
  // this call.
  flush();
  // The lengthening of a short cue may reach into the next one; two cues on screen at once would stack
  // the lines, so a cue ends where the next begins.
  for (std::size_t i = 0; i + 1 < cues.size(); ++i) {
    const double nextStart = cues[i + 1].startTime;
    // If a cue's last word starts at 5.0 and lasts 0.1, the cue runs to 5.35; with the next
    // starting at 5.2 it is cut to 5.2. The first condition leaves cues alone when the next starts
    // at the same time or earlier, as cutting would give them no length or a negative one.
    if (nextStart > cues[i].startTime && cues[i].endTime > nextStart) cues[i].endTime = nextStart;
  }
  return cues;
}

std::string AISubtitleGenerator::languageCode(std::string_view localeIdentifier) {
  // An identifier shorter than two characters is used whole. An empty one gives an empty code,
  // which whisperLanguageArgument turns into "auto".
  return platform::UnicodeText::lowercased(platform::UnicodeText::graphemePrefix(localeIdentifier, 2));
}

std::string AISubtitleGenerator::whisperLanguageArgument(std::string_view languageCode) {
  // std::all_of is true for an empty range, so without this test an empty code would be passed on
  // as the language.
  if (languageCode.empty()) return "auto";
  const bool letters = std::all_of(languageCode.begin(), languageCode.end(),
                                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  return letters ? std::string(languageCode) : "auto";
}

std::vector<std::string> AISubtitleGenerator::whisperArguments(const std::string& modelPath,
                                                               std::string_view languageCode,
                                                               const std::string& outputBase,
                                                               const std::string& wavPath) {
  // The output base carries no extension because the tool appends ".srt" to it under -osrt.
  // generateWithWhisperCLI reads that very name, so the two must change together.
  return {"-m", modelPath, "-l", whisperLanguageArgument(languageCode), "-osrt", "-of", outputBase, wavPath};
}

std::vector<std::string> AISubtitleGenerator::ffmpegArguments(const std::string& mediaPath,
                                                              const std::string& wavPath) {
  // The -y flag stops ffmpeg from asking before it overwrites, and -vn drops the video. The rest
  // asks for 16-bit little-endian samples at 16000 Hz in one channel, the same format that
  // extractLinearPCM16kWAV writes.
  return {"-y", "-i", mediaPath, "-vn", "-acodec", "pcm_s16le", "-ar", "16000", "-ac", "1", wavPath};
}

std::string AISubtitleGenerator::trackName(const platform::Url& mediaURL, AISubtitleEngineChoice engine,
                                           std::string_view languageCode) {
  return platform::FilePaths::deletingExtension(mediaURL.lastPathComponent()) + " [" +
         std::string(engine.trackLabel()) + " \u00B7 " + platform::UnicodeText::uppercased(languageCode) + "]";
}

bool AISubtitleGenerator::isDirectlyRecognizable(const platform::Url& mediaURL) {
  static const std::set<std::string> kExtensions{"m4a", "mp3", "wav", "aac", "aiff", "caf"};
  // Just the extension decides, in lower case; the content is not examined. "Talk.MP3" goes to the
  // recognizer as it is, while "Talk.mp4" is exported first.
  return kExtensions.contains(platform::UnicodeText::lowercased(mediaURL.pathExtension()));
}

std::string AISubtitleGenerator::wrapPCMAsWAV(const std::vector<uint8_t>& pcmData, uint32_t sampleRate,
                                              uint16_t channels, uint16_t bitsPerSample) {
  // The RIFF size field holds the data size plus 36, the header bytes that follow it, and must fit
  // in 32 bits. The largest accepted data size is thus 4294967259 bytes. The test has to precede
  // the narrowing cast, which would silently wrap.
  if (pcmData.size() > std::numeric_limits<uint32_t>::max() - 36) {
    throw AISubtitleError::audioExtractionFailed("The audio is too long for a WAV file.");
  }
  const auto dataSize = static_cast<uint32_t>(pcmData.size());
  std::string out;
  out.reserve(44 + pcmData.size());
  // Writes the lowest byte first, as WAV requires, whatever the byte order of the machine. The
  // value 16000 (0x3E80) becomes 80 3E 00 00.
  const auto u32 = [&](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
  };
  const auto u16 = [&](uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
  };
  const uint32_t bytesPerSample = bitsPerSample / 8u;
  out += "RIFF";
  u32(dataSize + 36);
  out += "WAVE";
  out += "fmt ";
  // The format chunk is 16 bytes long, and the format tag 1 after it means integer PCM. The six
  // fields written next, tag included, must add up to those 16 bytes.
  u32(16);
  u16(1);
  u16(channels);
  u32(sampleRate);
  // Bytes per second, then bytes per sample frame: for 16000 Hz, one channel and 16 bits they are
  // 32000 and 2.
  u32(sampleRate * channels * bytesPerSample);
  u16(static_cast<uint16_t>(channels * bytesPerSample));
  u16(bitsPerSample);
  out += "data";
  u32(dataSize);
  out.append(reinterpret_cast<const char*>(pcmData.data()), pcmData.size());
  return out;
}

}  // namespace strevio
