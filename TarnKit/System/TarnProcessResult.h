#pragma once
// What a finished child left behind: its termination status and its captured output. A non-zero
// status is a result like any other; the caller decides what it means.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarn {

struct TarnProcessResult {
  // The exit code, or the signal number for a child ended by a signal.
  int32_t exitCode = 0;
  // Whole when the run asked for all of it (up to the full-capture limit), else its last 32,768 bytes.
  std::string stdout;
  // Always at most its last 32,768 bytes.
  std::string stderr;
  // The child printed more than the full-capture limit to standard output: what it printed first was
  // kept, and the child was killed rather than read without end.
  bool stdoutLimitReached = false;

  // The bytes as UTF-8; ill-formed sequences become U+FFFD, so there is always a text.
  std::string stdoutString() const;
  std::string stderrString() const;
  // The last `lineCount` lines of standard error as UTF-8, as written (a tool states its cause at the
  // end; what comes before is its set-up and progress). Blank lines at the end do not count.
  std::string stderrTail(std::size_t lineCount) const;

  friend bool operator==(const TarnProcessResult&, const TarnProcessResult&) = default;
};

}  // namespace tarn
