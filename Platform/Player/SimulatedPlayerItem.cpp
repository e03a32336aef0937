/*
 * Acts out one scripted media item: its queries answer from a private copy of the script, which
 * selections and later changes rewrite in place. Position, duration and status move only through
 * explicit calls, with duration, status and their observers kept by the base class. Calls that a
 * test may want to check are reported through the record callback before they take effect or fail.
 * Audio rendering stands apart: it pulls supplied samples through the mix's tap block by block.
 */
#include "Platform/Player/SimulatedPlayerItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "Platform/Audio/AudioBufferList.h"
#include "Platform/Audio/AudioProcessingTap.h"
#include "Platform/Audio/AudioStreamFormat.h"
#include "Platform/Player/PlayerError.h"

namespace platform {
namespace {

std::string kindName(PlayerMediaCharacteristic kind) {
  return kind == PlayerMediaCharacteristic::audible ? "audible" : "legible";
}

std::string optionText(std::optional<std::size_t> option) {
  return option ? std::to_string(*option) : std::string("none");
}

}  // namespace

// The record callback must be callable, since the methods invoke it without checking.
SimulatedPlayerItem::SimulatedPlayerItem(Url url, SimulatedPlayerItemScript script,
                                         std::function<void(std::string)> record)
    : PlayerItem(std::move(url)), script_(std::move(script)), record_(std::move(record)) {}

bool SimulatedPlayerItem::canStepForward() const { return script_.canStepForward; }
bool SimulatedPlayerItem::canStepBackward() const { return script_.canStepBackward; }

void SimulatedPlayerItem::stepByCount(int frames) {
  record_(fmt::format("item.stepByCount({})", frames));
  if ((frames > 0 && !script_.canStepForward) || (frames < 0 && !script_.canStepBackward)) return;
  double next = time_ + frames * script_.frameDuration;
  if (next < 0) next = 0;
  const double length = duration();
  if (std::isfinite(length) && next > length) next = length;
  time_ = next;
}

void SimulatedPlayerItem::setAudioTimePitchAlgorithm(PlayerPitchAlgorithm algorithm) {
  record_(algorithm == PlayerPitchAlgorithm::timeDomain ? "item.setAudioTimePitchAlgorithm(timeDomain)"
                                                        : "item.setAudioTimePitchAlgorithm(spectral)");
  PlayerItem::setAudioTimePitchAlgorithm(algorithm);
}

void SimulatedPlayerItem::setAudioMix(std::optional<AudioMix> mix) {
  // The inputs are counted before the mix is moved into the base class.
  record_(mix ? fmt::format("item.setAudioMix({} inputs)", mix->inputParameters.size())
              : std::string("item.setAudioMix(none)"));
  PlayerItem::setAudioMix(std::move(mix));
}

// The call is recorded even when it then throws, so a test can see that a failed load was
// attempted.
std::vector<AudioAssetTrack> SimulatedPlayerItem::audioTracks() const {
  record_("item.audioTracks()");
  if (script_.failsAudioTrackLoad) throw PlayerError("The audio tracks could not be loaded.");
  std::vector<AudioAssetTrack> tracks;
  for (const std::int32_t id : script_.audioTrackIDs) tracks.push_back(AudioAssetTrack{id});
  return tracks;
}

std::optional<PlayerMediaSelectionGroup> SimulatedPlayerItem::mediaSelectionGroup(
    PlayerMediaCharacteristic kind) const {
  record_("item.mediaSelectionGroup(" + kindName(kind) + ")");
  // A failed load throws, while a missing group comes back as an empty optional; callers can tell
  // the two apart.
  if (script_.failsGroupLoads) throw PlayerError("The media selection group could not be loaded.");
  return kind == PlayerMediaCharacteristic::audible ? script_.audibleGroup : script_.legibleGroup;
}

// Leaves no line in the record, unlike selectMediaOption.
std::optional<std::size_t> SimulatedPlayerItem::selectedMediaOption(PlayerMediaCharacteristic kind) const {
  return kind == PlayerMediaCharacteristic::audible ? script_.selectedAudible : script_.selectedLegible;
}

// Stores the index as given, without comparing it with the group, and does not notify the
// selection observers. Index 0 is a real choice; only an empty optional means none.
void SimulatedPlayerItem::selectMediaOption(PlayerMediaCharacteristic kind, std::optional<std::size_t> option) {
  record_("item.selectMediaOption(" + kindName(kind) + ", " + optionText(option) + ")");
  (kind == PlayerMediaCharacteristic::audible ? script_.selectedAudible : script_.selectedLegible) = option;
}

void SimulatedPlayerItem::finishLoading() {
  // The duration goes in before the status, so a status observer that reads it on readyToPlay gets
  // the scripted length. An item that fails keeps the duration it had.
  if (script_.statusWhenLoaded == PlayerItemStatus::readyToPlay) updateDuration(script_.duration);
  updateStatus(script_.statusWhenLoaded, script_.errorMessage);
}

void SimulatedPlayerItem::changeMediaSelection(std::optional<PlayerMediaSelectionGroup> audible,
                                               std::optional<std::size_t> selectedAudible,
                                               std::optional<PlayerMediaSelectionGroup> legible,
                                               std::optional<std::size_t> selectedLegible, bool announce) {
  script_.audibleGroup = std::move(audible);
  script_.selectedAudible = selectedAudible;
  script_.legibleGroup = std::move(legible);
  script_.selectedLegible = selectedLegible;
  // Comes last, so that observers see all four new values together.
  if (announce) notifyMediaSelectionChange();
}

void SimulatedPlayerItem::setStatus(PlayerItemStatus status, std::optional<std::string> errorMessage) {
  updateStatus(status, std::move(errorMessage));
}

std::vector<float> SimulatedPlayerItem::renderAudio(std::int32_t trackID, const std::vector<float>& interleaved,
                                                    std::uint32_t channels, double sampleRate, long maxFrames) {
  const AudioMixInputParameters* parameters = audioMix() ? audioMix()->parametersForTrack(trackID) : nullptr;
  // With no tap to run, no channels or no room for a frame, the input is returned whole.
  if (!parameters || !parameters->audioTapProcessor || channels == 0 || maxFrames <= 0) return interleaved;
  AudioProcessingTap& tap = *parameters->audioTapProcessor;
  tap.prepare(maxFrames, AudioStreamFormat::float32Interleaved(sampleRate, channels));

  // Integer division drops an incomplete last frame: 5 samples in 2 channels make 2 frames, so the
  // output has 4 samples.
  const std::size_t totalFrames = interleaved.size() / channels;
  // Starts as silence, which remains wherever the tap delivers nothing.
  std::vector<float> output(totalFrames * channels, 0.0f);
  std::vector<float> block(static_cast<std::size_t>(maxFrames) * channels);
  AudioBufferList list;
  // The list points into block without owning it, so block must keep its size and storage until
  // the loop ends.
  list.buffers.push_back(AudioBuffer{channels, static_cast<std::uint32_t>(block.size() * sizeof(float)), block.data()});
  std::size_t position = 0;
  // The tap calls this from within process to fetch its input. Each fetch continues where the last
  // one stopped, returns fewer frames near the end, and returns zero with no error once the input
  // is used up.
  tap.setSourceAudio([&](long numberFrames, AudioBufferList& buffers, std::uint32_t& flagsOut, long& framesOut) {
    flagsOut = 0;
    const std::size_t remaining = totalFrames - position;
    const std::size_t count = std::min<std::size_t>(remaining, static_cast<std::size_t>(std::max(numberFrames, 0L)));
    if (!buffers.buffers.empty() && buffers.buffers[0].data) {
      std::memcpy(buffers.buffers[0].data, interleaved.data() + position * channels, count * channels * sizeof(float));
      buffers.buffers[0].dataByteSize = static_cast<std::uint32_t>(count * channels * sizeof(float));
    }
    framesOut = static_cast<long>(count);
    position += count;
    return audioStatusNoError;
  });
  // 1200 frames with maxFrames 512 run as cycles of 512, 512 and 176, provided the tap fetches and
  // makes all it is asked for.
  while (position < totalFrames) {
    const long cycle =
        static_cast<long>(std::min<std::size_t>(totalFrames - position, static_cast<std::size_t>(maxFrames)));
    // Set again for each cycle, because a fetch overwrites it with the size it delivered.
    list.buffers[0].dataByteSize = static_cast<std::uint32_t>(cycle * channels * sizeof(float));
    long framesOut = 0;
    std::uint32_t flagsOut = 0;
    // The fetch moves position during process, so the place where this cycle's output belongs is
    // saved first.
    const std::size_t before = position;
    tap.process(cycle, 0, list, &framesOut, &flagsOut);
    // A tap that makes nothing ends the render; otherwise, one that also fetched nothing would
    // loop forever.
    if (framesOut <= 0) break;
    // Output is placed where its input began. If a tap fetches 512 frames and makes 256, the next
    // cycle starts at 512 and the 256 between stay silent.
    const std::size_t made = std::min<std::size_t>(static_cast<std::size_t>(framesOut), totalFrames - before);
    std::memcpy(output.data() + before * channels, block.data(), made * channels * sizeof(float));
    // A tap that made frames without fetching any still moves the render on.
    position = std::max(position, before + made);
  }
  // The source callback refers to locals of this call, so the tap must let go of it before they
  // disappear.
  tap.setSourceAudio({});
  tap.unprepare();
  return output;
}

}  // namespace platform
