/*
 * Answers questions about one mpv playlist entry by asking mpv afresh instead of keeping copies of
 * its state. Queries and commands go through liveHandle(), which yields a handle only while this
 * item is loaded and current, so an item that is waiting or replaced reports no position and no
 * tracks, and ignores commands. Track data flows from mpv's node tree through tracks() and
 * tracksOfKind() into the selection groups. Options are addressed by their position in that
 * filtered list, which is read again on each call.
 */
#include "Platform/Player/MpvPlayerItem.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include <mpv/client.h>

#include "Platform/Player/PlayerError.h"

namespace platform {
namespace {

const mpv_node* member(const mpv_node& map, const char* key) {
  if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list) return nullptr;
  for (int i = 0; i < map.u.list->num; ++i) {
    if (std::string_view(map.u.list->keys[i]) == key) return &map.u.list->values[i];
  }
  return nullptr;
}

// An empty string counts as absent, so a blank title lets the display name fall back to the
// language.
std::optional<std::string> stringMember(const mpv_node& map, const char* key) {
  const mpv_node* value = member(map, key);
  if (!value || value->format != MPV_FORMAT_STRING || !value->u.string) return std::nullopt;
  std::string text = value->u.string;
  if (text.empty()) return std::nullopt;
  return text;
}

bool flagMember(const mpv_node& map, const char* key) {
  const mpv_node* value = member(map, key);
  return value && value->format == MPV_FORMAT_FLAG && value->u.flag != 0;
}

// A missing or differently typed value gives 0, which audioTracks() later drops as an id.
std::int64_t intMember(const mpv_node& map, const char* key) {
  const mpv_node* value = member(map, key);
  return value && value->format == MPV_FORMAT_INT64 ? value->u.int64 : 0;
}

MpvTrack::Type trackType(const std::optional<std::string>& type) {
  if (type == "video") return MpvTrack::Type::video;
  if (type == "audio") return MpvTrack::Type::audio;
  if (type == "sub") return MpvTrack::Type::subtitle;
  return MpvTrack::Type::other;
}

}  // namespace

MpvPlayerItem::MpvPlayerItem(Url url, std::weak_ptr<MpvSession> session)
    : PlayerItem(std::move(url)), session_(std::move(session)) {}

// The separate check of entryID_ matters: two absent optionals compare equal, so an item without
// an entry would otherwise match a session without one.
mpv_handle* MpvPlayerItem::liveHandle() const {
  const auto session = session_.lock();
  if (!session || !session->handle || !loaded_ || !entryID_ || session->currentEntryID != entryID_) return nullptr;
  return session->handle;
}

double MpvPlayerItem::currentTime() const {
  mpv_handle* handle = liveHandle();
  if (handle && seekingTo_) return *seekingTo_;
  double seconds = 0;
  if (!handle || mpv_get_property(handle, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // Hides the small lag after an exact seek: with a target of 10, a reported 9.8 is returned as
  // 10, while 9.4 is too far off and is returned as it is. Positions at or past the target also
  // pass unchanged.
  if (pausedExactTarget_ && seconds < *pausedExactTarget_ && *pausedExactTarget_ - seconds < 0.5) {
    return *pausedExactTarget_;
  }
  return seconds;
}

// An item that is not live gives an empty list; only a failed read of a live one throws.
std::vector<MpvTrack> MpvPlayerItem::tracks() const {
  std::vector<MpvTrack> result;
  mpv_handle* handle = liveHandle();
  if (!handle) return result;
  mpv_node list;
  if (mpv_get_property(handle, "track-list", MPV_FORMAT_NODE, &list) < 0) {
    throw PlayerError("The track list could not be read.");
  }
  if (list.format == MPV_FORMAT_NODE_ARRAY && list.u.list) {
    for (int i = 0; i < list.u.list->num; ++i) {
      const mpv_node& entry = list.u.list->values[i];
      MpvTrack track;
      track.type = trackType(stringMember(entry, "type"));
      track.id = intMember(entry, "id");
      track.title = stringMember(entry, "title");
      track.language = stringMember(entry, "lang");
      track.isSelected = flagMember(entry, "selected");
      track.isAlbumArt = flagMember(entry, "albumart");
      result.push_back(std::move(track));
    }
  }
  // mpv allocated the node's contents, so they are released here, after the strings were copied
  // into the result.
  mpv_free_node_contents(&list);
  return result;
}

// Keeps mpv's order, on which the option positions used by the three selection methods depend.
std::vector<MpvTrack> MpvPlayerItem::tracksOfKind(PlayerMediaCharacteristic kind) const {
  const MpvTrack::Type wanted =
      kind == PlayerMediaCharacteristic::audible ? MpvTrack::Type::audio : MpvTrack::Type::subtitle;
  std::vector<MpvTrack> result;
  for (MpvTrack& track : tracks()) {
    if (track.type == wanted) result.push_back(std::move(track));
  }
  return result;
}

bool MpvPlayerItem::canStepForward() const {
  if (!liveHandle()) return false;
  try {
    for (const MpvTrack& track : tracks()) {
      if (track.type == MpvTrack::Type::video && !track.isAlbumArt) return true;
    }
  } catch (const PlayerError&) {
    // No track list: nothing is known to step through.
  }
  return false;
}

bool MpvPlayerItem::canStepBackward() const { return canStepForward(); }

void MpvPlayerItem::stepByCount(int frames) {
  mpv_handle* handle = liveHandle();
  if (!handle || frames == 0) return;
  // Without this reset, a step back from 10 to 9.96 would still be reported as 10 by
  // currentTime().
  pausedExactTarget_.reset();
  const char* command = frames > 0 ? "frame-step" : "frame-back-step";
  const int count = frames > 0 ? frames : -frames;
  // Queues one command per frame without waiting: -3 sends three backward steps.
  for (int i = 0; i < count; ++i) {
    const char* arguments[] = {command, nullptr};
    mpv_command_async(handle, 0, arguments);
  }
}

std::vector<AudioAssetTrack> MpvPlayerItem::audioTracks() const {
  std::vector<AudioAssetTrack> result;
  for (const MpvTrack& track : tracksOfKind(PlayerMediaCharacteristic::audible)) {
    const std::int64_t id = track.id;
    // The id is narrowed to 32 bits, so one that is not positive or would not fit is left out.
    if (id > 0 && id <= std::numeric_limits<std::int32_t>::max()) {
      result.push_back(AudioAssetTrack{static_cast<std::int32_t>(id)});
    }
  }
  return result;
}

std::optional<PlayerMediaSelectionGroup> MpvPlayerItem::mediaSelectionGroup(PlayerMediaCharacteristic kind) const {
  const std::vector<MpvTrack> found = tracksOfKind(kind);
  if (found.empty()) return std::nullopt;
  PlayerMediaSelectionGroup group;
  group.allowsEmptySelection = kind == PlayerMediaCharacteristic::legible;
  for (const MpvTrack& track : found) {
    PlayerMediaSelectionOption option;
    option.displayName = track.title      ? *track.title
                         : track.language ? *track.language
                                          : "Track " + std::to_string(track.id);
    option.extendedLanguageTag = track.language;
    group.options.push_back(std::move(option));
  }
  return group;
}

// A track list that cannot be read counts as no selection, whereas mediaSelectionGroup() lets the
// error through.
std::optional<std::size_t> MpvPlayerItem::selectedMediaOption(PlayerMediaCharacteristic kind) const {
  std::vector<MpvTrack> found;
  try {
    found = tracksOfKind(kind);
  } catch (const PlayerError&) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i].isSelected) return i;
  }
  return std::nullopt;
}

void MpvPlayerItem::selectMediaOption(PlayerMediaCharacteristic kind, std::optional<std::size_t> option) {
  mpv_handle* handle = liveHandle();
  if (!handle) return;
  const char* property = kind == PlayerMediaCharacteristic::audible ? "aid" : "sid";
  std::vector<MpvTrack> found;
  try {
    found = tracksOfKind(kind);
  } catch (const PlayerError&) {
    return;
  }
  // Absent and out-of-range options both leave "no", which turns that kind of track off. Otherwise
  // the position becomes mpv's track id: with subtitle ids 1 and 3, option 1 sets "3".
  std::string value = "no";
  if (option && *option < found.size()) value = std::to_string(found[*option].id);
  mpv_set_property_string(handle, property, value.c_str());
}

}  // namespace platform
