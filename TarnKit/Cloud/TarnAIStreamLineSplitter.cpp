/*
 * Collects bytes in pending_ until a CR or LF completes the line, then hands it over; feed may be
 * called with any cut of the stream, and finish once at its end. The flags carry over between
 * pieces what the bytes alone no longer show.
 */
#include "TarnKit/Cloud/TarnAIStreamLineSplitter.h"

namespace tarn {

void TarnAIStreamLineSplitter::feed(std::string_view piece, const std::function<bool(std::string_view)>& onLine) {
  std::size_t at = 0;
  while (!stopped_ && at < piece.size()) {
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      // The LF of a CR LF pair whose CR ended the previous piece or line.
      if (piece[at] == '\n') {
        ++at;
        continue;
      }
    }
    const std::size_t end = piece.find_first_of("\r\n", at);
    const std::string_view part = piece.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!discarding_) {
      // Checked before appending, so pending_ never exceeds the limit: with a limit of 5, "abc"
      // pending and "def" arriving drops the line. Its remaining bytes are skipped up to the next
      // line end, where normal reading resumes.
      if (pending_.size() + part.size() > maxLineBytes_) {
        discarding_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
      } else {
        pending_.append(part);
      }
    }
    if (end == std::string_view::npos) return;
    afterCarriageReturn_ = piece[end] == '\r';
    at = end + 1;
    if (discarding_) {
      discarding_ = false;
      continue;
    }
    // The view given to onLine points into this local, so it is valid only during the call.
    const std::string line = std::move(pending_);
    pending_.clear();
    if (!onLine(line)) stopped_ = true;
  }
}

void TarnAIStreamLineSplitter::finish(const std::function<bool(std::string_view)>& onLine) {
  if (stopped_) return;
  stopped_ = true;
  // A dropped line has no usable tail, and a stream that ended with a line end has nothing
  // pending, so neither gives a line.
  if (discarding_ || pending_.empty()) return;
  const std::string line = std::move(pending_);
  pending_.clear();
  onLine(line);
}

}  // namespace tarn
