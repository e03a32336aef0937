#pragma once
// Runs one external tool to its end: no shell, standard input at end of file, standard output and
// standard error captured (tail-bounded) while the child runs, so it never stalls on a full pipe.
// The run blocks its calling thread and has no time limit of its own; callers bound it with a
// TarnProcessCancellation.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Url/Url.h"
#include "TarnKit/System/TarnProcessCancellation.h"
#include "TarnKit/System/TarnProcessResult.h"

namespace tarn::TarnProcessRunner {

// Bytes of standard error, and of standard output unless the whole of it is asked for, that a run keeps.
inline constexpr std::size_t tailLimit = 32768;
// Bytes of standard output a run that asks for the whole of it keeps at most. A child that prints more
// is killed with its group and the result says so (stdoutLimitReached); it is not an error.
inline constexpr std::size_t fullCaptureLimit = 8 * 1024 * 1024;

// Runs the executable (a file URL) with the arguments as given. `environment` entries are laid over
// this process's whole environment (without one the child inherits it unchanged). `onOutput` receives,
// on the calling thread, each chunk of either stream that is valid UTF-8 on its own (a chunk that splits
// a character is captured but not delivered).
//
// Returns when the child has exited and what it wrote before exiting has been read; output that a
// grandchild still holding the pipes writes afterwards is not waited for. A non-zero exit or a signal
// is returned, not thrown. Throws TarnProcessError::cancelled() when the handle is cancelled before
// the start or by the time the child ended (the child is asked to terminate at once), and
// platform::ProcessLaunchError when the child cannot start.
TarnProcessResult run(const platform::Url& executable, const std::vector<std::string>& arguments,
                      const std::optional<platform::Url>& workingDirectory = std::nullopt,
                      const std::optional<std::map<std::string, std::string>>& environment = std::nullopt,
                      bool captureFullStdout = false,
                      const std::shared_ptr<TarnProcessCancellation>& cancellation = nullptr,
                      const std::function<void(const std::string&)>& onOutput = {});

}  // namespace tarn::TarnProcessRunner
