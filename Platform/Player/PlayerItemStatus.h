#pragma once
// How far an item got opening its media: still opening, ready to play, or failed for good.
namespace platform {

enum class PlayerItemStatus { unknown, readyToPlay, failed };

}  // namespace platform
