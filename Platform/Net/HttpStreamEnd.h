#pragma once

namespace platform {

// How a streamed transfer ended when it did not fail.
enum class HttpStreamEnd {
  completed,          // the body ended
  stoppedByReceiver,  // a receiver function returned false
  cancelled,          // the cancellation handle was cancelled
};

}  // namespace platform
