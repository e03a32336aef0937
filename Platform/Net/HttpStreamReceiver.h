#pragma once
// Where a streamed answer goes: the status and headers first (before any body byte), then the body in
// the pieces in which it arrives. Either function returns false to stop the transfer early; such a
// stop is the receiver's own decision and is never reported as an error.
#include <functional>
#include <string_view>

#include "Platform/Net/HttpResponse.h"
#include "Platform/Net/HttpStreamEnd.h"

namespace platform {

struct HttpStreamReceiver {
  // The response carries the status and headers; its body is empty.
  std::function<bool(const HttpResponse& head)> onResponse;
  std::function<bool(std::string_view chunk)> onBodyChunk;
};

}  // namespace platform
