#pragma once
// The small preview panel opened on a file from the system's file browser: where it goes on the screen and
// what each key does in it. Sizes are in points; key codes are the platform's virtual key codes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"
#include "StrevioCore/Engine/QuickPreviewKeyAction.h"

namespace strevio::FinderQuickPreviewPolicy {

inline constexpr platform::Size minimumVideoSize{480, 270};
inline constexpr platform::Size defaultVideoSize{860, 484};
inline constexpr platform::Size defaultAudioSize{520, 196};

inline constexpr std::uint16_t keyCodeSpace = 49;
inline constexpr std::uint16_t keyCodeEscape = 53;
inline constexpr std::uint16_t keyCodeReturn = 36;
inline constexpr std::uint16_t keyCodeKeypadEnter = 76;
inline constexpr std::uint16_t keyCodeLeftArrow = 123;
inline constexpr std::uint16_t keyCodeRightArrow = 124;
inline constexpr std::uint16_t keyCodeDownArrow = 125;
inline constexpr std::uint16_t keyCodeUpArrow = 126;

// The panel's frame, centred on the visible screen frame, in whole points. A visible frame that is not
// usable (a side of at most 200 points, or any coordinate not finite) is replaced by (0, 0, 1440, 900).
platform::Rect computePanelFrame(platform::Size videoSize, platform::Rect visibleScreenFrame, bool isAudioOnly);

// Command, Control or Option pass every key through; otherwise the key code decides, then the typed letter.
QuickPreviewKeyAction resolveKeyAction(std::uint16_t keyCode, bool hasCommandOrControlOrOption, bool shiftPressed,
                                       std::optional<std::string_view> charactersIgnoringModifiers,
                                       bool spaceClosesPanel);

}  // namespace strevio::FinderQuickPreviewPolicy
