#pragma once
// The kinds of alternative streams an item offers for selection: audio tracks and subtitles.
namespace platform {

enum class PlayerMediaCharacteristic { audible, legible };

}  // namespace platform
