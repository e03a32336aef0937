#pragma once
// The result code of the audio-tap host calls: 0 is success, anything else an error of the host or the source.
#include <cstdint>

namespace platform {

using AudioStatus = std::int32_t;

inline constexpr AudioStatus audioStatusNoError = 0;
// The tap has no source attached, or was asked for audio outside a process call.
inline constexpr AudioStatus audioStatusNoSource = -66730;
// Creation refused: the callbacks record is of an unknown version or misses a required callback.
inline constexpr AudioStatus audioStatusInvalidCallbacks = -50;

}  // namespace platform
