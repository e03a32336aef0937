#pragma once
namespace platform::ui {

// Right-to-left mirrors horizontal placement: leading is the right edge and stacks run from the right.
enum class LayoutDirection { leftToRight, rightToLeft };

}  // namespace platform::ui
