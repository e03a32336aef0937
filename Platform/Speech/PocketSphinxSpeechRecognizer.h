#pragma once
// The English recogniser over PocketSphinx. Each recognition runs on a thread of its own with a decoder
// of its own: the file's first audio track is read as 16 kHz mono PCM (MediaPCMReader), cut at its
// pauses, and each utterance is decoded in turn; after each one a partial result holds every word so
// far, and the last result is final. Times come from the decoder's 10 ms frames.
#include <memory>
#include <string>

#include "Platform/Speech/SpeechRecognizer.h"

namespace platform {

class PocketSphinxSpeechRecognizer final : public SpeechRecognizer {
 public:
  PocketSphinxSpeechRecognizer(std::string localeIdentifier, std::string modelDirectory);

  const std::string& localeIdentifier() const override { return localeIdentifier_; }
  // True when the model's acoustic folder, language model and dictionary are all there.
  bool isAvailable() const override;
  bool supportsOnDeviceRecognition() const override { return true; }
  std::shared_ptr<SpeechRecognitionTask> recognize(SpeechRecognitionRequest request, ResultHandler handler) override;

  // A decoder's word as shown to people: "" for silences, noises and sentence marks ("<sil>",
  // "[NOISE]", "<s>"), the word without the number of its alternative pronunciation ("that(2)").
  static std::string displayWord(const std::string& decoderWord);

 private:
  std::string localeIdentifier_;
  std::string modelDirectory_;
};

}  // namespace platform
