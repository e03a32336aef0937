/*
 * Builds an error from a kind and a file path: a factory picks the kind, and the constructor
 * composes the message and keeps both values for handlers to read.
 */
#include "StrevioCore/Engine/MediaProbeError.h"

namespace strevio {
namespace {

std::string messageFor(MediaProbeError::Kind kind, const std::string& path) {
  switch (kind) {
    case MediaProbeError::Kind::fileNotFound:
      return "Media file not found at '" + path + "'.";
    case MediaProbeError::Kind::unreadableMedia:
      return "Could not inspect media tracks for '" + path + "'.";
  }
  return {};
}

}  // namespace

// The base class is initialised before the members, so the message is composed while path still
// holds its text; only then is it moved into path_.
MediaProbeError::MediaProbeError(Kind kind, std::string path)
    : std::runtime_error(messageFor(kind, path)), kind_(kind), path_(std::move(path)) {}

MediaProbeError MediaProbeError::fileNotFound(std::string path) { return {Kind::fileNotFound, std::move(path)}; }

MediaProbeError MediaProbeError::unreadableMedia(std::string path) { return {Kind::unreadableMedia, std::move(path)}; }

}  // namespace strevio
