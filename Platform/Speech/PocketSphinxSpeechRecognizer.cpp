/*
 * Turns an audio file into English words with their times, using PocketSphinx on a detached
 * thread. The recognition reads the whole file as 16-bit samples, loads the model, cuts the audio
 * at its pauses and decodes one utterance after another into a growing list of words. Every
 * outcome reaches the caller through the handler, on that thread: partial lists if asked for, then
 * one error or one final result. The task handed back is shared with the thread and carries the
 * cancellation, which is looked at between the steps.
 */
#include "Platform/Speech/PocketSphinxSpeechRecognizer.h"

#include <pocketsphinx.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Media/MediaAssetError.h"
#include "Platform/Media/MediaPCMReader.h"
#include "Platform/Speech/SpeechPauseSplitter.h"

namespace platform {
namespace {

// Turns the decoder's frame numbers into seconds, so it must match the library's frame rate, which
// the options below leave at its default.
constexpr double kFramesPerSecond = 100;

struct ModelFiles {
  std::string acousticModel;
  std::string languageModel;
  std::string dictionary;
};

// Only builds the paths; whether anything is there is checked separately before a decoder is made.
ModelFiles modelFiles(const std::string& directory) {
  return {FilePaths::appending(directory, "en-us"), FilePaths::appending(directory, "en-us.lm.bin"),
          FilePaths::appending(directory, "cmudict-en-us.dict")};
}

// The library's log goes to a process-wide file that every decoder sets again while it is made.
std::mutex& decoderCreationLock() {
  static std::mutex lock;
  return lock;
}

class Decoder {
 public:
  explicit Decoder(const ModelFiles& files) {
    // Held to the end of the constructor, so it covers ps_init as well as the options.
    std::lock_guard lock(decoderCreationLock());
    // Silence is kept, so frame numbers stay the times of the audio handed in.
    config_ =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", files.acousticModel.c_str(), "-lm", files.languageModel.c_str(),
                    "-dict", files.dictionary.c_str(), "-logfn", "/dev/null", "-remove_silence", "no", nullptr);
    // A failure throws nothing: the decoder stays null, which loaded() reports and which must be
    // checked before decode().
    if (config_ != nullptr) decoder_ = ps_init(config_);
  }
  ~Decoder() {
    if (decoder_ != nullptr) ps_free(decoder_);
    if (config_ != nullptr) cmd_ln_free_r(config_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  bool loaded() const { return decoder_ != nullptr; }

  // The words of one utterance, timed from the start of the recording.
  bool decode(std::span<const int16_t> samples, double offsetSeconds, std::vector<SpeechSegment>& into) {
    // Words are appended to those of earlier utterances, so a failure leaves the list as it was.
    if (ps_start_utt(decoder_) < 0) return false;
    // The last argument says that this is the whole utterance, not a chunk of a longer stream.
    if (ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, TRUE) < 0) {
      ps_end_utt(decoder_);
      return false;
    }
    if (ps_end_utt(decoder_) < 0) return false;
    // ps_seg_next frees the iterator when it runs out; leaving this loop early would need
    // ps_seg_free.
    for (ps_seg_t* segment = ps_seg_iter(decoder_); segment != nullptr; segment = ps_seg_next(segment)) {
      const char* word = ps_seg_word(segment);
      std::string text = PocketSphinxSpeechRecognizer::displayWord(word != nullptr ? word : "");
      if (text.empty()) continue;
      int firstFrame = 0;
      int lastFrame = 0;
      ps_seg_frames(segment, &firstFrame, &lastFrame);
      // The last frame belongs to the word, hence the added one: frames 120 to 149 of an utterance
      // starting at 3.0 s give a start of 4.2 s and a length of 0.3 s.
      into.push_back({std::move(text), offsetSeconds + firstFrame / kFramesPerSecond,
                      (lastFrame - firstFrame + 1) / kFramesPerSecond});
    }
    return true;
  }

 private:
  cmd_ln_t* config_ = nullptr;
  ps_decoder_t* decoder_ = nullptr;
};

// Joins byte pairs, low byte first: 0x34 0x12 becomes 0x1234, and 0xFF 0xFF becomes -1. An odd
// last byte is dropped.
std::vector<int16_t> samplesOf(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i]) |
                                      static_cast<uint16_t>(static_cast<uint16_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

void run(const SpeechRecognitionRequest& request, const ModelFiles& files, const SpeechRecognitionTask& task,
         const SpeechRecognizer::ResultHandler& handler) {
  const auto fail = [&](SpeechRecognitionError::Reason reason, const std::string& message) {
    handler(std::nullopt, SpeechRecognitionError(reason, message));
  };
  // Reports the cancellation as well as testing for it, so the caller must return at once on true
  // or the handler would hear a second ending.
  const auto cancelled = [&] {
    if (!task.isCancelled()) return false;
    fail(SpeechRecognitionError::Reason::cancelled, "The recognition was cancelled.");
    return true;
  };
  if (cancelled()) return;

  std::vector<int16_t> samples;
  // Nothing above this thread catches exceptions, so one that escaped would end the process.
  try {
    samples = samplesOf(MediaPCMReader::readMono16k(request.audioPath));
  } catch (const std::exception& error) {
    fail(SpeechRecognitionError::Reason::audioUnreadable, error.what());
    return;
  }
  if (cancelled()) return;

  // The library ends the process on some unreadable model files, so a missing one is caught first.
  const bool modelPresent = FileIO::isDirectory(files.acousticModel) &&
                            FileIO::status(files.languageModel).isRegularFile &&
                            FileIO::status(files.dictionary).isRegularFile;
  std::optional<Decoder> decoder;
  if (modelPresent) decoder.emplace(files);
  if (!decoder || !decoder->loaded()) {
    fail(SpeechRecognitionError::Reason::modelUnavailable,
         "The speech model in '" + FilePaths::deletingLastComponent(files.acousticModel) + "' could not be loaded.");
    return;
  }
  std::vector<SpeechSegment> words;
  for (const SpeechPauseSplitter::Utterance& utterance : SpeechPauseSplitter::split(samples)) {
    if (cancelled()) return;
    const std::size_t before = words.size();
    const std::span<const int16_t> piece(samples.data() + utterance.firstSample, utterance.sampleCount);
    // The utterance's first sample gives its offset: at 16000 samples a second, sample 48000
    // starts at 3.0 s.
    if (!decoder->decode(piece, static_cast<double>(utterance.firstSample) / MediaPCMReader::sampleRate, words)) {
      fail(SpeechRecognitionError::Reason::decodingFailed, "The speech decoder stopped on the audio.");
      return;
    }
    // Each partial result repeats all the words so far; an utterance that yielded only fillers
    // sends none.
    if (request.shouldReportPartialResults && words.size() > before) {
      handler(SpeechRecognitionResult{words, false}, std::nullopt);
    }
  }
  // Catches a cancellation made during the last utterance, since a running decode is not
  // interrupted.
  if (cancelled()) return;
  // The decoder goes before the last call: the caller may finish, and the process end, once it has the words.
  decoder.reset();
  handler(SpeechRecognitionResult{std::move(words), true}, std::nullopt);
}

}  // namespace

PocketSphinxSpeechRecognizer::PocketSphinxSpeechRecognizer(std::string localeIdentifier, std::string modelDirectory)
    : localeIdentifier_(std::move(localeIdentifier)), modelDirectory_(std::move(modelDirectory)) {}

// Tests presence only, so recognition can still end with modelUnavailable when the files do not
// load.
bool PocketSphinxSpeechRecognizer::isAvailable() const {
  const ModelFiles files = modelFiles(modelDirectory_);
  return FileIO::isDirectory(files.acousticModel) && FileIO::status(files.languageModel).isRegularFile &&
         FileIO::status(files.dictionary).isRegularFile;
}

// Returns without waiting, so the handler may already be running on the other thread before the
// caller has the task.
std::shared_ptr<SpeechRecognitionTask> PocketSphinxSpeechRecognizer::recognize(SpeechRecognitionRequest request,
                                                                               ResultHandler handler) {
  auto task = std::make_shared<SpeechRecognitionTask>();
  // The thread holds what it needs by value: the recogniser may be gone before the task ends.
  std::thread([request = std::move(request), files = modelFiles(modelDirectory_), task, handler = std::move(handler)] {
    run(request, files, *task, handler);
  }).detach();
  return task;
}

// Gives an empty string for markers such as "<sil>", "[NOISE]" or "++UM++", which decode() then
// leaves out.
std::string PocketSphinxSpeechRecognizer::displayWord(const std::string& decoderWord) {
  if (decoderWord.empty() || decoderWord.front() == '<' || decoderWord.front() == '[' ||
      decoderWord.starts_with("++")) {
    return "";
  }
  std::string word = decoderWord;
  // "that(2)": the second pronunciation of "that".
  if (word.back() == ')') {
    const std::size_t open = word.rfind('(');
    // Cuts from the last opening bracket: "that(2)" has it at index 4 and becomes "that". A word
    // that opens with its only bracket stays whole, as cutting there would leave nothing.
    if (open != std::string::npos && open > 0) word.erase(open);
  }
  return word;
}

}  // namespace platform
