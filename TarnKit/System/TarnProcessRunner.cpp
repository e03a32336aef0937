#include "TarnKit/System/TarnProcessRunner.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/ProcessLaunchError.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/System/TarnProcessError.h"

namespace tarn::TarnProcessRunner {
namespace {

// The captured output of one run. Chunks arrive on the waiting thread only, so it needs no lock.
class BoundedBuffer {
 public:
  explicit BoundedBuffer(bool keepFullStdout) : keepFullStdout_(keepFullStdout) {}

  // False once a full capture is over its limit: the caller stops the child.
  bool appendStdout(std::string_view chunk) {
    if (!keepFullStdout_) {
      append(out_, chunk, true);
      return true;
    }
    if (limitReached_) return false;
    const std::size_t room = fullCaptureLimit - out_.size();
    out_.append(chunk.substr(0, room));
    limitReached_ = chunk.size() > room;
    return !limitReached_;
  }
  bool limitReached() const { return limitReached_; }
  void appendStderr(std::string_view chunk) { append(err_, chunk, true); }

  std::string takeStdout() { return std::move(out_); }
  std::string takeStderr() { return std::move(err_); }

 private:
  static void append(std::string& buffer, std::string_view chunk, bool bounded) {
    if (bounded && chunk.size() >= tailLimit) {
      buffer.assign(chunk.substr(chunk.size() - tailLimit));
      return;
    }
    buffer.append(chunk);
    if (bounded && buffer.size() > tailLimit) buffer.erase(0, buffer.size() - tailLimit);
  }

  bool keepFullStdout_;
  bool limitReached_ = false;
  std::string out_;
  std::string err_;
};

}  // namespace

TarnProcessResult run(const platform::Url& executable, const std::vector<std::string>& arguments,
                      const std::optional<platform::Url>& workingDirectory,
                      const std::optional<std::map<std::string, std::string>>& environment, bool captureFullStdout,
                      const std::shared_ptr<TarnProcessCancellation>& cancellation,
                      const std::function<void(const std::string&)>& onOutput) {
  if (cancellation && cancellation->isCancelled()) throw TarnProcessError::cancelled();

  // Only local files can be started; anything else fails like a missing file would.
  if (!executable.isFileURL()) throw platform::ProcessLaunchError::executable(executable.absoluteString(), EINVAL);
  if (workingDirectory && !workingDirectory->isFileURL()) {
    throw platform::ProcessLaunchError::workingDirectory(workingDirectory->absoluteString(), EINVAL);
  }

  auto process = std::make_shared<platform::ChildProcess>(executable.path(), arguments);
  // Its own group, so that stopping it also stops the helpers it started.
  process->setOwnProcessGroup();
  if (workingDirectory) process->setWorkingDirectory(workingDirectory->path());
  if (environment) {
    std::map<std::string, std::string> merged = platform::ChildProcess::currentEnvironment();
    for (const auto& [key, value] : *environment) merged[key] = value;
    process->setEnvironment(std::move(merged));
  }

  BoundedBuffer buffer(captureFullStdout);
  if (cancellation) cancellation->attach(process);
  process->launch();
  // A cancel that landed between the attach and the launch found no child to stop; it is honoured
  // here instead of after the child's natural end.
  if (cancellation && cancellation->isCancelled()) process->terminate();

  const auto deliver = [&](platform::ChildProcess::Stream stream, std::string_view chunk) {
    if (stream == platform::ChildProcess::Stream::standardOutput) {
      // Past the limit nothing more is kept or passed on; the child is killed rather than asked, since
      // one that prints without end may well ignore SIGTERM too.
      if (!buffer.appendStdout(chunk)) {
        process->kill();
        return;
      }
    } else {
      buffer.appendStderr(chunk);
    }
    if (onOutput && platform::UnicodeText::isValidUTF8(chunk)) onOutput(std::string(chunk));
  };
  const int status = process->waitUntilExit(deliver);

  if (cancellation && cancellation->isCancelled()) throw TarnProcessError::cancelled();
  const bool limitReached = buffer.limitReached();
  return TarnProcessResult{static_cast<int32_t>(status), buffer.takeStdout(), buffer.takeStderr(), limitReached};
}

}  // namespace tarn::TarnProcessRunner
