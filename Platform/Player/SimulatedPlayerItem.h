#pragma once
// An item of the simulated player. It stays in the unknown status until the test lets it finish
// loading, then follows its script; its position moves only when the player's clock is advanced, a seek
// lands or a frame is stepped. It can run its audio mix's processing taps over PCM the test supplies.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Player/PlayerItem.h"
#include "Platform/Player/SimulatedPlayerItemScript.h"

namespace platform {

class SimulatedPlayerItem final : public PlayerItem {
 public:
  // record receives a line for every call made on the item.
  SimulatedPlayerItem(Url url, SimulatedPlayerItemScript script, std::function<void(std::string)> record);

  const SimulatedPlayerItemScript& script() const { return script_; }

  double currentTime() const override { return time_; }
  bool canStepForward() const override;
  bool canStepBackward() const override;
  void stepByCount(int frames) override;
  void setAudioTimePitchAlgorithm(PlayerPitchAlgorithm algorithm) override;
  bool hostsAudioProcessingTaps() const override { return script_.hostsAudioProcessingTaps; }
  void setAudioMix(std::optional<AudioMix> mix) override;
  std::vector<AudioAssetTrack> audioTracks() const override;
  std::optional<PlayerMediaSelectionGroup> mediaSelectionGroup(PlayerMediaCharacteristic kind) const override;
  std::optional<std::size_t> selectedMediaOption(PlayerMediaCharacteristic kind) const override;
  void selectMediaOption(PlayerMediaCharacteristic kind, std::optional<std::size_t> option) override;

  // The test's controls.
  // Takes the scripted status and duration, and tells the status observers.
  void finishLoading();
  // Any status, for scripts that change their mind (a stream that fails later).
  void setStatus(PlayerItemStatus status, std::optional<std::string> errorMessage = std::nullopt);
  void setDuration(double seconds) { updateDuration(seconds); }
  // The position as the player would report it, unchecked (may be negative or not finite).
  void setCurrentTime(double seconds) { time_ = seconds; }
  void playToEnd() { notifyDidPlayToEnd(); }
  // New groups and selections, as a player that learns the streams only while it opens the media has
  // them; `announce` tells the observers of media selection changes as such a player would.
  void changeMediaSelection(std::optional<PlayerMediaSelectionGroup> audible,
                            std::optional<std::size_t> selectedAudible,
                            std::optional<PlayerMediaSelectionGroup> legible,
                            std::optional<std::size_t> selectedLegible, bool announce);

  // Runs interleaved float PCM of one track through the processing tap that the audio mix puts on it,
  // in cycles of at most maxFrames, and returns what the tap made of it; without a tap on the track the
  // input comes back unchanged. The tap is prepared for the format first and unprepared afterwards.
  std::vector<float> renderAudio(std::int32_t trackID, const std::vector<float>& interleaved, std::uint32_t channels,
                                 double sampleRate, long maxFrames = 512);

 private:
  SimulatedPlayerItemScript script_;
  std::function<void(std::string)> record_;
  double time_ = 0;
};

}  // namespace platform
