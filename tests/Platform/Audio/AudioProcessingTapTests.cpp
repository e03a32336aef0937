/*
 * Drives an audio processing tap through its life with callbacks that log into a Recorder, then
 * checks the factory's refusals and a mix's track lookup. Creating a tap runs init, which stores
 * the Recorder as the tap's storage, and later callbacks find it again there. A process call
 * reaches its callback only while the tap is prepared, and that callback pulls audio back through
 * the same tap from the source last set. Each Recorder is declared before its tap so that it
 * outlives finalize.
 */
#include "Platform/Audio/AudioProcessingTap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Audio/AudioMix.h"
#include "Platform/Audio/AudioProcessingTapFactory.h"

namespace platform {
namespace {

// Records every callback the host makes, in order.
struct Recorder {
  std::vector<std::string> calls;
  AudioStreamFormat preparedFormat;
  long preparedMaxFrames = 0;
  // Overwritten by each process callback. It starts as no error, so a later no-source status
  // proves that the callback ran.
  AudioStatus lastSourceStatus = audioStatusNoError;
};

// Valid only after init has stored the pointer, since the cast trusts the storage to hold a
// Recorder.
Recorder& recorderOf(AudioProcessingTap* tap) { return *static_cast<Recorder*>(tap->storage()); }

AudioProcessingTapCallbacks recordingCallbacks(Recorder& recorder) {
  AudioProcessingTapCallbacks callbacks;
  callbacks.clientInfo = &recorder;
  // The lambdas capture nothing: init gets the Recorder through clientInfo, the others through the
  // tap's storage.
  callbacks.init = [](AudioProcessingTap*, void* clientInfo, void** storageOut) {
    static_cast<Recorder*>(clientInfo)->calls.push_back("init");
    *storageOut = clientInfo;
  };
  callbacks.finalize = [](AudioProcessingTap* tap) { recorderOf(tap).calls.push_back("finalize"); };
  callbacks.prepare = [](AudioProcessingTap* tap, long maxFrames, const AudioStreamFormat* format) {
    recorderOf(tap).calls.push_back("prepare");
    // Copies the format, so the checks don't depend on how long the host's pointer stays valid.
    recorderOf(tap).preparedFormat = *format;
    recorderOf(tap).preparedMaxFrames = maxFrames;
  };
  callbacks.unprepare = [](AudioProcessingTap* tap) { recorderOf(tap).calls.push_back("unprepare"); };
  callbacks.process = [](AudioProcessingTap* tap, long frames, std::uint32_t, AudioBufferList* list, long* framesOut,
                         std::uint32_t* flagsOut) {
    recorderOf(tap).calls.push_back("process");
    // The output pointers go straight through, so what the fetch reports becomes the result of the
    // process call.
    recorderOf(tap).lastSourceStatus = tap->getSourceAudio(frames, *list, flagsOut, framesOut);
  };
  return callbacks;
}

TEST(AudioProcessingTap, RunsTheCallbacksInTheHostsOrder) {
  Recorder recorder;
  {
    auto creation = AudioProcessingTapFactory::standard().create(recordingCallbacks(recorder),
                                                                 AudioProcessingTapFactory::creationFlagPostEffects);
    // Stops the test here on failure, before the null tap would be dereferenced.
    ASSERT_EQ(creation.status, audioStatusNoError);
    ASSERT_TRUE(creation.tap);
    AudioProcessingTap& tap = *creation.tap;
    EXPECT_EQ(tap.storage(), &recorder);
    EXPECT_EQ(tap.creationFlags(), AudioProcessingTapFactory::creationFlagPostEffects);

    AudioBufferList list;
    // Starting at -1 and 7 shows that process writes zeros even when it runs no callback.
    long framesOut = -1;
    std::uint32_t flagsOut = 7;
    tap.process(16, 0, list, &framesOut, &flagsOut);  // not prepared: nothing runs
    EXPECT_EQ(framesOut, 0);
    EXPECT_EQ(flagsOut, 0u);

    tap.prepare(512, AudioStreamFormat::float32Interleaved(44100, 2));
    EXPECT_TRUE(tap.isPrepared());
    EXPECT_EQ(recorder.preparedMaxFrames, 512);
    EXPECT_EQ(recorder.preparedFormat.sampleRate, 44100);
    EXPECT_EQ(recorder.preparedFormat.channelsPerFrame, 2u);
    tap.prepare(256, AudioStreamFormat::float32NonInterleaved(48000, 1));  // a second prepare unprepares first
    tap.unprepare();
    tap.unprepare();  // not prepared any more: nothing runs
    tap.prepare(128, AudioStreamFormat::float32NonInterleaved(48000, 2));
  }  // the last owner lets go: unprepare, then finalize
  // Three prepares pair with three unprepares: one forced by the second prepare, one explicit, one
  // at destruction. The early process call and the repeated unprepare leave no entry.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"init", "prepare", "unprepare", "prepare", "unprepare",
                                                      "prepare", "unprepare", "finalize"}));
}

TEST(AudioProcessingTap, FetchesSourceAudioAndPassesOnItsErrors) {
  Recorder recorder;
  auto tap = AudioProcessingTapFactory::standard()
                 .create(recordingCallbacks(recorder), AudioProcessingTapFactory::creationFlagPreEffects)
                 .tap;
  ASSERT_TRUE(tap);
  tap->prepare(64, AudioStreamFormat::float32Interleaved(48000, 1));
  float samples[8] = {};
  // One mono buffer of eight floats, matching the prepared format. It points at the local array,
  // so the test can read the source's output directly from samples.
  AudioBufferList list{{AudioBuffer{1, sizeof samples, samples}}};
  long framesOut = -1;
  std::uint32_t flagsOut = 0;

  tap->process(8, 0, list, &framesOut, &flagsOut);  // no source attached
  EXPECT_EQ(recorder.lastSourceStatus, audioStatusNoSource);
  EXPECT_EQ(framesOut, 0);

  // The source must write no more than the asked frames, because the buffer holds just eight. It
  // reports 108 delivered, and the caller sees 8.
  tap->setSourceAudio([](long frames, AudioBufferList& buffers, std::uint32_t& flags, long& delivered) {
    auto* data = static_cast<float*>(buffers.buffers[0].data);
    for (long i = 0; i < frames; ++i) data[i] = 0.25f;
    flags = 3;
    delivered = frames + 100;  // more than asked: held to the asked count
    return audioStatusNoError;
  });
  tap->process(8, 0, list, &framesOut, &flagsOut);
  EXPECT_EQ(recorder.lastSourceStatus, audioStatusNoError);
  EXPECT_EQ(framesOut, 8);
  EXPECT_EQ(flagsOut, 3u);
  EXPECT_EQ(samples[7], 0.25f);

  // Claims five frames but fails, so the zero below shows that the status overrides the reported
  // count.
  tap->setSourceAudio([](long, AudioBufferList&, std::uint32_t&, long& delivered) {
    delivered = 5;
    return AudioStatus{-1};
  });
  tap->process(8, 0, list, &framesOut, &flagsOut);
  EXPECT_EQ(recorder.lastSourceStatus, -1);
  EXPECT_EQ(framesOut, 0);  // a failed fetch delivers nothing

  // Outside a process call there is no audio to fetch.
  EXPECT_EQ(tap->getSourceAudio(8, list, &flagsOut, &framesOut), audioStatusNoSource);
}

TEST(AudioProcessingTapFactory, RefusesRecordsItCannotRun) {
  Recorder recorder;
  struct Row {
    const char* name;
    int version;
    bool withProcess;
    std::uint32_t flags;
  };
  // Each row breaks one condition and leaves the others acceptable, so a refusal points to that
  // condition. Of the two effect-order flags exactly one must be set: neither and both are
  // refused.
  const Row rows[] = {
      {"unknown version", 1, true, AudioProcessingTapFactory::creationFlagPostEffects},
      {"no process callback", 0, false, AudioProcessingTapFactory::creationFlagPostEffects},
      {"no effect order", 0, true, 0},
      {"both effect orders", 0, true,
       AudioProcessingTapFactory::creationFlagPreEffects | AudioProcessingTapFactory::creationFlagPostEffects},
  };
  for (const Row& row : rows) {
    // Built anew for each row, so clearing process in one row can't carry over to the next.
    AudioProcessingTapCallbacks callbacks = recordingCallbacks(recorder);
    callbacks.version = row.version;
    if (!row.withProcess) callbacks.process = nullptr;
    const auto creation = AudioProcessingTapFactory::standard().create(callbacks, row.flags);
    EXPECT_EQ(creation.status, audioStatusInvalidCallbacks) << row.name;
    EXPECT_FALSE(creation.tap) << row.name;
  }
  EXPECT_TRUE(recorder.calls.empty());  // a refused tap never runs init
}

TEST(AudioMix, FindsTheParametersOfATrack) {
  AudioMix mix;
  // Track 7 sits at index 1, so the lookup has to match by ID and not by position. An ID that
  // isn't in the list, such as 4, gives null.
  mix.inputParameters.push_back({3, nullptr});
  mix.inputParameters.push_back({7, nullptr});
  // Must hold before the next line dereferences the result.
  ASSERT_NE(mix.parametersForTrack(7), nullptr);
  EXPECT_EQ(mix.parametersForTrack(7)->trackID, 7);
  EXPECT_EQ(mix.parametersForTrack(4), nullptr);
}

}  // namespace
}  // namespace platform
