#pragma once
// Whether the player is paused, waiting for data before it can play at the asked rate, or playing.
namespace platform {

enum class PlayerTimeControlStatus { paused, waitingToPlayAtSpecifiedRate, playing };

}  // namespace platform
