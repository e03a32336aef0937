/*
 * Builds the platform's pasteboard around a callback that runs each requested executable through
 * the process runner and hands back only the exit code of the result.
 */
#include "TarnKit/System/TarnSystemPasteboard.h"

#include "Platform/Url/Url.h"
#include "TarnKit/System/TarnProcessRunner.h"

namespace tarn::TarnSystemPasteboard {

std::shared_ptr<platform::SystemPasteboard> make(std::optional<std::string> searchPath) {
  auto runner = [](const std::string& executablePath, const std::vector<std::string>& arguments) {
    return TarnProcessRunner::run(platform::Url::fileURL(executablePath), arguments).exitCode;
  };
  return std::make_shared<platform::SystemPasteboard>(runner, std::move(searchPath));
}

}  // namespace tarn::TarnSystemPasteboard
