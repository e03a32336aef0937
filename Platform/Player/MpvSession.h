#pragma once
// The libmpv instance that a MpvPlayerBackend and its items share. The backend owns it; items hold it
// weakly and find the handle null once the backend has gone.
#include <cstdint>
#include <optional>

struct mpv_handle;

namespace platform {

struct MpvSession {
  mpv_handle* handle = nullptr;
  // The playlist entry of the current item in mpv; absent without one.
  std::optional<std::int64_t> currentEntryID;
};

}  // namespace platform
