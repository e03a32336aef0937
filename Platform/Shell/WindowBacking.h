#pragma once

namespace platform::shell {

// How a window's drawing is kept; only buffered windows exist today, the others are kept for callers that name
// them.
enum class WindowBacking { retained, nonretained, buffered };

}  // namespace platform::shell
