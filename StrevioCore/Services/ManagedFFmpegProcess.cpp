#include "StrevioCore/Services/ManagedFFmpegProcess.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/ProcessLaunchError.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Services/BridgeProcessTimer.h"

namespace strevio {
namespace {

// The longest wait a timer or a waiter is given; beyond it a number of seconds means "never".
constexpr double kLongestWaitSeconds = 1e7;

std::chrono::steady_clock::duration clampedDuration(double seconds) {
  if (!(seconds > 0)) return std::chrono::steady_clock::duration::zero();
  if (seconds > kLongestWaitSeconds) seconds = kLongestWaitSeconds;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

bool reportsCorruptInput(std::string_view line) {
  const std::string lower = platform::AsciiText::lowercased(line);
  return lower.find("corrupt") != std::string::npos || lower.find("invalid nal") != std::string::npos ||
         lower.find("invalid as first byte") != std::string::npos;
}

// Appends as much of the piece as the line still has room for, never splitting a UTF-8 sequence.
void appendBounded(std::string& line, std::string_view piece) {
  const std::size_t limit = ManagedFFmpegProcess::RunState::maximumLineBytes;
  if (line.size() >= limit) return;
  std::size_t take = piece.size();
  if (take > limit - line.size()) {
    take = limit - line.size();
    while (take > 0 && (static_cast<unsigned char>(piece[take]) & 0xC0) == 0x80) --take;
  }
  line.append(piece.substr(0, take));
}

// Where a UTF-8 sequence that the bytes end in the middle of begins; bytes.size() when they end whole.
std::size_t incompleteTailStart(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;
    std::size_t length = 1;
    if ((byte & 0xE0) == 0xC0) {
      length = 2;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
    }
    return length > back ? size - back : size;
  }
  return size;
}

std::string decodeLatin1(std::string_view bytes) {
  return platform::TextDecoding::decode(bytes, platform::TextEncoding::isoLatin1).value_or(std::string());
}

}  // namespace

void ManagedFFmpegProcess::RunState::appendErrorText(std::string_view text) {
  const auto completeLine = [this] {
    const std::string_view trimmed = platform::TextScanning::trimWhitespaceAndNewlines(partialLine);
    if (!trimmed.empty()) {
      if (reportsCorruptInput(trimmed)) ++corruptPacketCount;
      stderrLines.emplace_back(trimmed);
      if (stderrLines.size() > maximumLines) {
        stderrLines.erase(stderrLines.begin(),
                          stderrLines.begin() + static_cast<std::ptrdiff_t>(stderrLines.size() - maximumLines));
      }
    }
    partialLine.clear();
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    appendBounded(partialLine, text.substr(start, i - start));
    completeLine();
    start = i + 1;
  }
  appendBounded(partialLine, text.substr(start));
}

void ManagedFFmpegProcess::RunState::recordExit(int32_t status, bool bySignal) {
  const std::string_view trimmed = platform::TextScanning::trimWhitespaceAndNewlines(partialLine);
  if (!trimmed.empty()) stderrLines.emplace_back(trimmed);
  partialLine.clear();
  terminated = true;
  exitCode = status;
  endedBySignal = bySignal;
}

// The part of the wrapper that its watcher thread reaches, held weakly there.
struct ManagedFFmpegProcess::Shared {
  mutable std::mutex lock;
  mutable std::condition_variable exitRecorded;
  RunState state;
  std::shared_ptr<platform::ChildProcess> process;
  bool started = false;
  bool recording = true;
  bool exited = false;
  bool killScheduled = false;
  // The start of a UTF-8 sequence that the last chunk ended inside. Only the watcher thread touches it.
  std::string pendingBytes;

  // Chunks are decoded one by one, as UTF-8 when they are valid and as ISO Latin-1 otherwise; a
  // character split between two chunks is joined first.
  void receive(std::string_view chunk) {
    std::string bytes = std::move(pendingBytes);
    pendingBytes.clear();
    bytes.append(chunk);
    const std::size_t cut = incompleteTailStart(bytes);
    if (cut < bytes.size() && platform::UnicodeText::isValidUTF8(std::string_view(bytes).substr(0, cut))) {
      pendingBytes = bytes.substr(cut);
      bytes.resize(cut);
    }
    const std::string text = platform::UnicodeText::isValidUTF8(bytes) ? std::move(bytes) : decodeLatin1(bytes);
    std::lock_guard guard(lock);
    if (recording) state.appendErrorText(text);
  }

  void finish(int32_t status, bool bySignal) {
    const std::string rest = decodeLatin1(pendingBytes);
    pendingBytes.clear();
    {
      std::lock_guard guard(lock);
      if (recording && !rest.empty()) state.appendErrorText(rest);
      state.recordExit(status, bySignal);
      exited = true;
    }
    exitRecorded.notify_all();
  }

  // The watcher thread: records the error output while the wrapper exists and reaps the child in any case.
  static void watch(const std::shared_ptr<platform::ChildProcess>& child, const std::weak_ptr<Shared>& weakShared) {
    int status = -1;
    try {
      status = child->waitUntilExit([&weakShared](platform::ChildProcess::Stream stream, std::string_view chunk) {
        if (stream != platform::ChildProcess::Stream::standardError) return;
        if (const auto shared = weakShared.lock()) shared->receive(chunk);
      });
    } catch (...) {
      // Only a failed allocation while recording gets here; the child is still reaped, unrecorded.
      try {
        status = child->waitUntilExit();
      } catch (...) {
      }
    }
    if (const auto shared = weakShared.lock()) shared->finish(status, child->terminatedBySignal());
  }
};

namespace {

// Kills the child when it has not ended by itself after the grace. Holds it weakly: a child that is
// gone has been reaped and must not be signalled.
void scheduleKill(const std::shared_ptr<platform::ChildProcess>& child, double graceSeconds) {
  BridgeProcessTimer::schedule(graceSeconds, [weakChild = std::weak_ptr<platform::ChildProcess>(child)] {
    if (const auto process = weakChild.lock()) process->kill();
  });
}

}  // namespace

ManagedFFmpegProcess::ManagedFFmpegProcess(platform::Url executable, std::vector<std::string> arguments,
                                           double killGraceSeconds)
    : executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      killGraceSeconds_(std::isfinite(killGraceSeconds) && killGraceSeconds > 0 ? killGraceSeconds : 0),
      shared_(std::make_shared<Shared>()) {}

ManagedFFmpegProcess::~ManagedFFmpegProcess() { terminate(); }

void ManagedFFmpegProcess::start() {
  {
    std::lock_guard guard(shared_->lock);
    if (shared_->started) throw std::logic_error("ManagedFFmpegProcess::start called twice");
    shared_->started = true;
    if (shared_->state.terminated) return;
  }
  if (!executable_.isFileURL()) throw platform::ProcessLaunchError::executable(executable_.absoluteString(), EINVAL);
  auto child = std::make_shared<platform::ChildProcess>(executable_.path(), arguments_);
  // A pass must not go on transcoding for an owner that crashed.
  child->setParentDeathSignal(SIGKILL);
  child->launch();
  bool stopAtOnce = false;
  {
    std::lock_guard guard(shared_->lock);
    shared_->process = child;
    stopAtOnce = shared_->state.terminated;
  }
  try {
    std::thread(&Shared::watch, child, std::weak_ptr<Shared>(shared_)).detach();
  } catch (...) {
    // Without a watcher nobody would reap the child: end it here and record that.
    child->kill();
    const int status = child->waitUntilExit();
    shared_->finish(status, child->terminatedBySignal());
    throw;
  }
  if (stopAtOnce) terminate();
}

void ManagedFFmpegProcess::terminate() {
  std::shared_ptr<platform::ChildProcess> child;
  bool schedule = false;
  {
    std::lock_guard guard(shared_->lock);
    shared_->recording = false;
    if (!shared_->exited) shared_->state.stoppedByOwner = true;
    shared_->state.terminated = true;
    child = shared_->process;
    if (child && !shared_->exited && !shared_->killScheduled) {
      shared_->killScheduled = true;
      schedule = true;
    }
  }
  if (!child) return;
  child->terminate();
  if (schedule) scheduleKill(child, killGraceSeconds_);
}

// Running until the watcher has read the error output to its end and recorded the exit, not merely until
// the child is gone: a pass that is seen as ended must show everything it wrote, or a failure that
// comes at once would be judged without its text.
bool ManagedFFmpegProcess::isRunning() const {
  std::lock_guard guard(shared_->lock);
  return shared_->process != nullptr && !shared_->exited;
}

bool ManagedFFmpegProcess::waitForExit(double seconds) const {
  std::unique_lock guard(shared_->lock);
  return shared_->exitRecorded.wait_for(guard, clampedDuration(seconds), [this] { return shared_->exited; });
}

pid_t ManagedFFmpegProcess::processIdentifier() const {
  std::shared_ptr<platform::ChildProcess> child;
  {
    std::lock_guard guard(shared_->lock);
    child = shared_->process;
  }
  return child ? child->processIdentifier() : -1;
}

ManagedFFmpegProcess::RunState ManagedFFmpegProcess::runState() const {
  std::lock_guard guard(shared_->lock);
  return shared_->state;
}

std::vector<std::string> ManagedFFmpegProcess::stderrLines() const {
  std::lock_guard guard(shared_->lock);
  return shared_->state.stderrLines;
}

int64_t ManagedFFmpegProcess::corruptPacketCount() const {
  std::lock_guard guard(shared_->lock);
  return shared_->state.corruptPacketCount;
}

bool ManagedFFmpegProcess::isTerminated() const {
  std::lock_guard guard(shared_->lock);
  return shared_->state.terminated;
}

std::optional<int32_t> ManagedFFmpegProcess::exitCode() const {
  std::lock_guard guard(shared_->lock);
  return shared_->state.exitCode;
}

}  // namespace strevio
