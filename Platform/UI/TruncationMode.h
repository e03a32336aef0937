#pragma once
// Where a text too long for its room loses characters to an ellipsis ("…"): at the end (the default), at the
// start, or in the middle. Ends are logical: right to left, the tail is on the left.
namespace platform::ui {

enum class TruncationMode { tail, head, middle };

}  // namespace platform::ui
