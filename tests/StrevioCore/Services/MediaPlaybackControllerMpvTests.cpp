// The controller's transport on the real libmpv player, headless: published time from the periodic
// observer, the play state from the time-control status, an exact seek and the pause at the end.
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Player/MpvPlayerBackend.h"
#include "StrevioCore/Engine/AudioEqualizerDSP.h"
#include "StrevioCore/Services/MediaPlaybackController.h"
#include "tests/StrevioCore/Services/MediaPlaybackControllerTestAccess.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using namespace std::chrono_literals;
using Access = MediaPlaybackControllerTestAccess;
using platform::Url;
using test::serveMainQueueUntil;

// A controller on the given player, without ffmpeg, logging into the test's home.
std::unique_ptr<MediaPlaybackController> controllerOn(std::shared_ptr<platform::MpvPlayerBackend> player,
                                                      const test::ScopedHome& home) {
  MediaPlaybackController::Options options;
  options.ffmpegURL = std::optional<Url>();
  options.ffprobeURL = std::optional<Url>();
  options.player = std::move(player);
  options.logger = std::make_shared<tarn::TarnAppLogger>("Strevio", Url::fileURL(home.root().path() + "/logs", true),
                                                         tarn::TarnAppLogger::defaultMaxFileBytes, 1,
                                                         tarn::TarnAppLogger::VersionProvider{});
  options.bridgeOptions.logger = options.logger;
  return std::make_unique<MediaPlaybackController>(std::move(options));
}

TEST(MediaPlaybackControllerOnMpv, PlaysSeeksExactlyPausesAndStopsAtTheEnd) {
  auto player = std::make_shared<platform::MpvPlayerBackend>(platform::MpvPlayerBackend::Options{"null", "null"});
  if (!player->isRunning()) GTEST_SKIP() << "libmpv cannot be loaded here: " << player->startupError();
  const test::ScopedHome home;
  const std::string path = home.root().path() + "/movie.mp4";
  if (!test::runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=7", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=7", "-c:v", "libx264", "-g", "25", "-c:a", "aac", "-shortest",
                        path})) {
    GTEST_SKIP() << "ffmpeg is missing";
  }
  auto controller = controllerOn(player, home);

  const Url url = Url::fileURL(path);
  std::shared_ptr<platform::PlayerItem> item = player->makeItem(url, {true});
  player->replaceCurrentItem(item);
  ASSERT_TRUE(serveMainQueueUntil([&] { return item->status() != platform::PlayerItemStatus::unknown; }, 30s));
  ASSERT_EQ(item->status(), platform::PlayerItemStatus::readyToPlay) << item->errorMessage().value_or("");
  Access::setCurrentItem(*controller, StrevioMediaItem(platform::Uuid(), std::nullopt, url, false, item->duration(), 0,
                                                       platform::Date(0)));
  Access::setDuration(*controller, item->duration());
  int reports = 0;
  controller->onTimeUpdate = [&](double) { ++reports; };

  controller->play();
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller->currentTime() > 0.5; }, 30s));
  EXPECT_TRUE(controller->isPlaying());
  EXPECT_FALSE(controller->isBuffering());
  EXPECT_GE(reports, 3);

  controller->pause();
  controller->seek(5.0, true);
  EXPECT_EQ(controller->currentTime(), 5.0);
  ASSERT_TRUE(serveMainQueueUntil([&] { return std::abs(item->currentTime() - 5.0) < 0.1; }, 30s))
      << item->currentTime();
  test::serveMainQueueFor(300ms);
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_NEAR(controller->currentTime(), 5.0, 0.1);

  // Played on to the end, the player pauses on the last frame and the play state follows.
  controller->setPlaybackRate(2);
  controller->play();
  EXPECT_TRUE(controller->isPlaying());
  ASSERT_TRUE(serveMainQueueUntil([&] { return !controller->isPlaying(); }, 30s));
  EXPECT_NEAR(item->currentTime(), 7.0, 0.2);

  // From the end, play starts again from the beginning.
  controller->play();
  EXPECT_EQ(controller->currentTime(), 0);
  ASSERT_TRUE(serveMainQueueUntil([&] { return controller->isPlaying() && controller->currentTime() > 0.2; }, 30s));
  EXPECT_LT(item->currentTime(), 6.0);

  controller->tearDown();
  EXPECT_FALSE(player->currentItem());
}

double rmsOf(const std::vector<float>& interleaved, int channel, double from, double to) {
  double sum = 0;
  std::size_t count = 0;
  for (auto frame = static_cast<std::size_t>(from * 48000);
       frame < static_cast<std::size_t>(to * 48000) && 2 * frame + 1 < interleaved.size(); ++frame) {
    const double sample = interleaved[2 * frame + static_cast<std::size_t>(channel)];
    sum += sample * sample;
    count += 1;
  }
  return count ? std::sqrt(sum / count) : 0.0;
}

// The first moment a channel carries sound.
double onsetSeconds(const std::vector<float>& interleaved) {
  for (std::size_t frame = 0; 2 * frame < interleaved.size(); ++frame) {
    if (std::abs(interleaved[2 * frame]) > 0.01) return double(frame) / 48000;
  }
  return -1;
}

AudioEqualizerConfig effects(double bandAt1k, double preamp, bool night, double delayMs, double balance) {
  std::vector<double> bands(AudioEqualizerConfig::bandCount, 0.0);
  bands[5] = bandAt1k;
  return AudioEqualizerConfig(true, preamp, bands, AudioEqualizerPreset::custom, night, delayMs, balance, false);
}

// A 1 kHz tone through libmpv's audio chain with the controller's equalizer, against the same tone
// through the project's own DSP: each effect must change libmpv's output (written untimed by its PCM
// output, as 32-bit float stereo at 48 kHz) as far as the DSP changes the tone, within 1 dB. The
// configuration is applied once the file is open, as a user would.
TEST(MediaPlaybackControllerOnMpv, TheEqualizerIsHeardInLibmpvsOutputAsTheProjectsOwnDSPMeasuresIt) {
  const test::ScopedHome home;
  const std::string tone = home.root().path() + "/tone.wav";
  if (!test::runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=6", "-ac", "2", tone})) {
    GTEST_SKIP() << "ffmpeg is missing";
  }
  int run = 0;
  // The output of one playback of the tone.
  const auto render = [&](const std::optional<AudioEqualizerConfig>& config,
                          bool beforeLoad) -> std::optional<std::vector<float>> {
    const std::string pcm = home.root().path() + "/out-" + std::to_string(run++) + ".pcm";
    auto player = std::make_shared<platform::MpvPlayerBackend>(
        platform::MpvPlayerBackend::Options{"null",
                                            "pcm",
                                            {{"ao-pcm-file", pcm},
                                             {"ao-pcm-waveheader", "no"},
                                             {"audio-format", "float"},
                                             {"audio-samplerate", "48000"},
                                             {"audio-channels", "stereo"}}});
    if (!player->isRunning()) return std::nullopt;
    auto controller = controllerOn(player, home);
    bool ended = false;
    controller->onPlaybackEnded = [&] { ended = true; };
    const auto apply = [&] {
      controller->applyEqualizer(*config);
      EXPECT_TRUE(controller->isEqualizerAvailable());
    };
    if (config && beforeLoad) apply();
    controller->load(
        StrevioMediaItem(platform::Uuid(), std::nullopt, Url::fileURL(tone), false, 0, 0, platform::Date(0)),
        std::nullopt, false, false);
    EXPECT_TRUE(serveMainQueueUntil(
        [&] { return player->currentItem()->status() == platform::PlayerItemStatus::readyToPlay; }, 30s));
    if (config && !beforeLoad) apply();
    controller->play();
    EXPECT_TRUE(serveMainQueueUntil([&] { return ended; }, 60s));
    controller->tearDown();
    controller.reset();
    player.reset();  // the PCM file is complete once the player is gone
    const std::string bytes = platform::FileIO::readFile(pcm);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  };
  const std::optional<std::vector<float>> plain = render(std::nullopt, false);
  if (!plain) GTEST_SKIP() << "libmpv cannot be loaded here";
  ASSERT_GT(plain->size(), 2u * 48000 * 5) << "about 6 s of output";
  ASSERT_GT(rmsOf(*plain, 0, 0.5, 5.5), 0.01);
  // The tone as the DSP gets it: at the level libmpv plays it.
  const double level = rmsOf(*plain, 0, 0.5, 5.5) * std::sqrt(2.0);
  std::vector<float> synthesized(2 * 48000 * 6);
  for (std::size_t frame = 0; frame < synthesized.size() / 2; ++frame) {
    synthesized[2 * frame] = synthesized[2 * frame + 1] =
        static_cast<float>(level * std::sin(2 * M_PI * 1000 * double(frame) / 48000));
  }

  // A change while the file plays is heard after what mpv had already decoded (about a second of this
  // untimed output): the level is measured over the last seconds.
  struct Case {
    std::string name;
    AudioEqualizerConfig config;
    bool beforeLoad;
  };
  const Case cases[] = {
      {"+12 dB at 1 kHz", effects(12, 1, false, 0, 0), false},
      {"-12 dB at 1 kHz", effects(-12, 1, false, 0, 0), false},
      {"preamp 2", effects(0, 2, false, 0, 0), false},
      {"balance to the right", effects(0, 1, false, 0, 0.5), false},
      {"night compression", effects(0, 1, true, 0, 0), false},
      {"+6 dB at 1 kHz, chosen before the file opens", effects(6, 1, false, 0, 0), true},
      {"a 400 ms delay, chosen before the file opens", effects(0, 1, false, 400, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<float>> heard = render(c.config, c.beforeLoad);
    ASSERT_TRUE(heard);
    std::vector<float> processed = synthesized;
    AudioEqualizerDSP dsp(48000, 2, c.config);
    dsp.processInterleaved(processed.data(), static_cast<int>(processed.size() / 2), 2);
    for (int channel = 0; channel < 2; ++channel) {
      SCOPED_TRACE(channel);
      const double mpvGain = 20 * std::log10(rmsOf(*heard, channel, 4.0, 5.5) / rmsOf(*plain, channel, 4.0, 5.5));
      const double dspGain =
          20 * std::log10(rmsOf(processed, channel, 4.0, 5.5) / rmsOf(synthesized, channel, 4.0, 5.5));
      EXPECT_NEAR(mpvGain, dspGain, 1.0) << "libmpv " << mpvGain << " dB, DSP " << dspGain << " dB";
    }
    if (c.beforeLoad) {
      EXPECT_NEAR(onsetSeconds(*heard) - onsetSeconds(*plain), onsetSeconds(processed) - onsetSeconds(synthesized),
                  0.01);
    }
  }
  std::vector<float> boosted = synthesized;
  AudioEqualizerDSP(48000, 2, effects(12, 1, false, 0, 0)).processInterleaved(boosted.data(), 48000 * 6, 2);
  EXPECT_NEAR(20 * std::log10(rmsOf(boosted, 0, 0.5, 5.5) / rmsOf(synthesized, 0, 0.5, 5.5)), 12.0, 0.05);
}

}  // namespace
}  // namespace strevio
