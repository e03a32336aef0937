#pragma once
// How an item keeps the pitch of its audio when it plays at another rate: the spectral one sounds best
// near normal speed, the time-domain one holds up at rates far from it.
namespace platform {

enum class PlayerPitchAlgorithm { spectral, timeDomain };

}  // namespace platform
