#pragma once
// Pictures of a media file's first video track at chosen times. Each request seeks to the keyframe at
// or before the time and decodes forward to the first picture no earlier than the time less the
// tolerance before, and no later than the time plus the tolerance after; failing that, the picture
// shown at the time. With both tolerances 0 it is exactly the picture on screen at that time; past the
// end it is the last picture. The file is opened safely for every request (MediaInputFile).
#include <string>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaFrame.h"

namespace platform {

class MediaFrameGenerator {
 public:
  // Turn the picture as the track's display matrix says (quarter turns and flips).
  bool appliesPreferredTrackTransform = false;
  // The picture is scaled down, keeping its shape, to fit; a zero side is no bound.
  MediaSize maximumSize;
  double requestedTimeToleranceBefore = 0;
  double requestedTimeToleranceAfter = 0;

  // A negative or non-finite time counts as 0. Throws MediaAssetError: unopenable files as MediaAsset
  // does, noSuitableTrack without video, decodeFailed when no picture can be decoded.
  MediaFrame image(const std::string& path, double seconds) const;
};

}  // namespace platform
