#pragma once
// Cuts a byte stream that arrives in arbitrary pieces into lines ended by LF, CR or CR LF, also when
// the CR and the LF of a pair, or the bytes of one UTF-8 character, arrive in different pieces.
// A line longer than maxLineBytes is dropped whole, so a peer cannot make it grow without bound.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarn {

class TarnAIStreamLineSplitter {
 public:
  static constexpr std::size_t defaultMaxLineBytes = 4u * 1024u * 1024u;

  explicit TarnAIStreamLineSplitter(std::size_t maxLineBytes = defaultMaxLineBytes) : maxLineBytes_(maxLineBytes) {}

  // Calls onLine for every line the piece completes, without its line end. onLine returns false to
  // stop: the rest of the piece is then ignored, and so is everything after it.
  void feed(std::string_view piece, const std::function<bool(std::string_view line)>& onLine);
  // The unterminated last line, when the stream ended without a line end.
  void finish(const std::function<bool(std::string_view line)>& onLine);

 private:
  std::size_t maxLineBytes_;
  std::string pending_;
  bool afterCarriageReturn_ = false;
  bool discarding_ = false;  // inside a line that grew past the limit
  bool stopped_ = false;
};

}  // namespace tarn
