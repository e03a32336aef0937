#pragma once
// Whether this process may recognise speech. Desktops here have no consent prompt, so the backends
// of our own answer `authorized`; the other values exist for fakes and for callers' decisions.
#include <cstdint>

namespace platform {

enum class SpeechAuthorizationStatus : uint8_t { notDetermined, denied, restricted, authorized };

}  // namespace platform
