#pragma once
// An item of the libmpv player: one file or stream address loaded into mpv as a playlist entry. Its
// status comes from mpv's file-loaded and end-file events, its tracks from mpv's track list (whose
// changes it reports). mpv's audio path has no place for processing taps, so an audio mix is kept but
// not heard; the backend runs audio effects in mpv's filter chain instead.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Player/MpvSession.h"
#include "Platform/Player/MpvTrack.h"
#include "Platform/Player/PlayerItem.h"

namespace platform {

class MpvPlayerBackend;

class MpvPlayerItem final : public PlayerItem {
 public:
  MpvPlayerItem(Url url, std::weak_ptr<MpvSession> session);

  double currentTime() const override;
  bool canStepForward() const override;
  bool canStepBackward() const override;
  void stepByCount(int frames) override;
  bool hostsAudioProcessingTaps() const override { return false; }
  std::vector<AudioAssetTrack> audioTracks() const override;
  std::optional<PlayerMediaSelectionGroup> mediaSelectionGroup(PlayerMediaCharacteristic kind) const override;
  std::optional<std::size_t> selectedMediaOption(PlayerMediaCharacteristic kind) const override;
  void selectMediaOption(PlayerMediaCharacteristic kind, std::optional<std::size_t> option) override;

 private:
  friend class MpvPlayerBackend;

  // The mpv handle while this item is mpv's current entry; null otherwise.
  mpv_handle* liveHandle() const;
  std::vector<MpvTrack> tracks() const;
  std::vector<MpvTrack> tracksOfKind(PlayerMediaCharacteristic kind) const;

  std::weak_ptr<MpvSession> session_;
  std::optional<std::int64_t> entryID_;
  bool loaded_ = false;
  bool endNotified_ = false;
  // A seek asked for before the file was loaded, applied once it is.
  std::optional<std::pair<double, bool>> pendingSeek_;
  // The target of a seek mpv has not finished: mpv reports the old position until then, a player the
  // position it was sent to.
  std::optional<double> seekingTo_;
  // The target of the last exact seek while the item stays paused after it. mpv's position of a paused
  // audio-only file counts its output's buffer as played and stands that far (0.2 s) before the target,
  // though playback goes on from the target itself.
  std::optional<double> pausedExactTarget_;
};

}  // namespace platform
