/*
 * Turns a failure into an exception whose message starts one of two ways, chosen by whether the
 * reason means the file never opened or that later work on it failed. Module status codes are
 * first mapped to a reason.
 */
#include "Platform/Media/MediaAssetError.h"

#include <fmt/format.h>

#include "Platform/Files/FilePaths.h"
#include "Platform/Media/MediaModuleInterface.h"

namespace platform {
namespace {

// Lists only the later failures, so a newly added reason counts as an open failure until it is
// named here.
bool isOpenFailure(MediaAssetError::Reason reason) {
  using Reason = MediaAssetError::Reason;
  return reason != Reason::noSuitableTrack && reason != Reason::decodeFailed && reason != Reason::writeFailed;
}

}  // namespace

// The base class is initialized first, so the message is formatted while path is still intact;
// only then is it moved into path_.
MediaAssetError::MediaAssetError(Reason reason, std::string path, const std::string& cause)
    : std::runtime_error(
          isOpenFailure(reason)
              ? fmt::format("The file '{}' couldn't be opened as media: {}", FilePaths::lastComponent(path), cause)
              : fmt::format("The file '{}' couldn't be processed: {}", FilePaths::lastComponent(path), cause)),
      reason_(reason),
      path_(std::move(path)),
      cause_(cause) {}

MediaAssetError::Reason MediaAssetError::reasonForStatus(int32_t status) {
  switch (status) {
    case STREVIO_MEDIA_REFUSED_FORMAT:
      return Reason::refusedFormat;
    case STREVIO_MEDIA_UNSUPPORTED_MEDIA:
      return Reason::unsupportedMedia;
    case STREVIO_MEDIA_NO_TRACK:
      return Reason::noSuitableTrack;
    case STREVIO_MEDIA_DECODE_FAILED:
      return Reason::decodeFailed;
    case STREVIO_MEDIA_WRITE_FAILED:
      return Reason::writeFailed;
    default:
      return Reason::unreadable;
  }
}

}  // namespace platform
