/*
 * Computes the preview panel's frame and turns key presses into actions, keeping no state between
 * calls. For the frame, the screen first sets a largest width and height, then one of three sizing
 * paths runs (audio, known video size, unknown video size), and the result is centred on that same
 * screen. Keys are resolved separately, by modifiers, then key code, then typed letter, and the
 * first match wins.
 */
#include "StrevioCore/Engine/FinderQuickPreviewPolicy.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Text/UnicodeText.h"

namespace strevio::FinderQuickPreviewPolicy {
namespace {

constexpr platform::Rect fallbackScreenFrame{0, 0, 1440, 900};
constexpr double panelMinimumWidth = 360;
constexpr double panelMinimumHeight = 220;
constexpr double widescreenAspect = 16.0 / 9.0;
// The default width of 860 at 16:9, left unrounded so that the fit test and the scaling share one
// exact ratio.
constexpr double widescreenHeight = 483.75;

bool isUsableScreen(const platform::Rect& frame) {
  // An infinite or NaN coordinate would put the panel at an infinite origin.
  return std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y) && std::isfinite(frame.size.width) &&
         std::isfinite(frame.size.height) && frame.size.width > 200 && frame.size.height > 200;
}

// Fits the video inside the limits at its own aspect, never above its native width at this stage.
// With limits of 1065 x 684, 1920 x 1080 becomes 1065 x 599, and 1080 x 1920 is bound by height
// and becomes 385 x 684.
platform::Size videoPanelSize(platform::Size video, double maxWidth, double maxHeight) {
  const double aspect = video.width / video.height;
  double width = std::min(maxWidth, video.width);
  double height = width / aspect;
  if (height > maxHeight) {
    height = maxHeight;
    width = aspect * maxHeight;
  }
  const double minWidth = std::min(minimumVideoSize.width, maxWidth);
  const double minHeight = std::min(minimumVideoSize.height, maxHeight);
  // Only a video small on both sides is enlarged, and by the smaller factor, so it stops once the
  // first side reaches its minimum: 320 x 240 grows by 1.125 to 360 x 270.
  if (width < minWidth && height < minHeight) {
    const double scale = std::min(width < 1 ? minWidth : minWidth / width, height < 1 ? minHeight : minHeight / height);
    width *= scale;
    height *= scale;
  }
  // The panel minimums may break the aspect of very wide or tall videos; the screen limits are
  // applied last and so win.
  return {std::min(maxWidth, std::max(std::round(width), panelMinimumWidth)),
          std::min(maxHeight, std::max(std::round(height), panelMinimumHeight))};
}

platform::Size unknownVideoPanelSize(double maxWidth, double maxHeight) {
  double width = defaultVideoSize.width;
  double height = widescreenHeight;
  if (maxWidth < defaultVideoSize.width) {
    width = maxWidth;
    height = width / widescreenAspect;
    if (height > maxHeight) {
      height = maxHeight;
      width = height * widescreenAspect;
    }
  } else if (maxHeight < widescreenHeight) {
    height = maxHeight;
    width = height * widescreenAspect;
  }
  return {std::round(width), std::round(height)};
}

}  // namespace

platform::Rect computePanelFrame(platform::Size videoSize, platform::Rect visibleScreenFrame, bool isAudioOnly) {
  const platform::Rect screen = isUsableScreen(visibleScreenFrame) ? visibleScreenFrame : fallbackScreenFrame;
  // Whole-point limits keep later rounding from exceeding them, and their floors stay at or above
  // the panel minimums.
  const double maxWidth = std::max(std::floor(screen.width() * 0.74), 360.0);
  const double maxHeight = std::max(std::floor(screen.height() * 0.76), 240.0);

  platform::Size size;
  if (isAudioOnly) {
    size = {std::min(maxWidth, defaultAudioSize.width), std::min(maxHeight, defaultAudioSize.height)};
  } else if (std::isfinite(videoSize.width) && std::isfinite(videoSize.height) && videoSize.width > 1 &&
             videoSize.height > 1) {
    size = videoPanelSize(videoSize, maxWidth, maxHeight);
  } else {
    size = unknownVideoPanelSize(maxWidth, maxHeight);
  }
  // A 1065 x 599 panel on the fallback screen gets the origin (188, 151), from 187.5 and 150.5.
  return {std::round(screen.midX() - size.width / 2), std::round(screen.midY() - size.height / 2), size.width,
          size.height};
}

QuickPreviewKeyAction resolveKeyAction(std::uint16_t keyCode, bool hasCommandOrControlOrOption, bool shiftPressed,
                                       std::optional<std::string_view> charactersIgnoringModifiers,
                                       bool spaceClosesPanel) {
  if (hasCommandOrControlOrOption) return QuickPreviewKeyAction::passThrough();
  switch (keyCode) {
    case keyCodeReturn:
    case keyCodeKeypadEnter:
      return QuickPreviewKeyAction::openInFullStudio();
    case keyCodeSpace:
      return spaceClosesPanel ? QuickPreviewKeyAction::close() : QuickPreviewKeyAction::togglePlayPause();
    case keyCodeEscape:
      return QuickPreviewKeyAction::close();
    case keyCodeLeftArrow:
      return QuickPreviewKeyAction::seek(shiftPressed ? -15 : -5);
    case keyCodeRightArrow:
      return QuickPreviewKeyAction::seek(shiftPressed ? 15 : 5);
    case keyCodeDownArrow:
      return QuickPreviewKeyAction::stepVolume(-0.05);
    case keyCodeUpArrow:
      return QuickPreviewKeyAction::stepVolume(0.05);
    default:
      break;
  }
  if (!charactersIgnoringModifiers) return QuickPreviewKeyAction::passThrough();
  // Lower-casing makes letters work with Shift or Caps Lock; Shift changes only the arrow seeks.
  const std::string letter = platform::UnicodeText::lowercased(*charactersIgnoringModifiers);
  if (letter == "k") return QuickPreviewKeyAction::togglePlayPause();
  if (letter == "j") return QuickPreviewKeyAction::seek(-10);
  if (letter == "l") return QuickPreviewKeyAction::seek(10);
  if (letter == "m") return QuickPreviewKeyAction::toggleMute();
  if (letter == "f") return QuickPreviewKeyAction::openInFullStudio();
  return QuickPreviewKeyAction::passThrough();
}

}  // namespace strevio::FinderQuickPreviewPolicy
