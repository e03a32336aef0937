#pragma once
// What the player does when its item plays to the end: pause on the last frame, or nothing.
namespace platform {

enum class PlayerActionAtItemEnd { pause, none };

}  // namespace platform
