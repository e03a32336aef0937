#include "TarnKit/Design/TarnZenityFilePicker.h"

#include <cstdlib>
#include <exception>
#include <string_view>

#include "TarnKit/System/TarnBinaryLocator.h"
#include "TarnKit/System/TarnProcessRunner.h"

namespace tarn {

namespace {

std::optional<platform::Url> zenityOnPath() {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  const std::string_view folders(path);
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string_view::npos) end = folders.size();
    const std::string_view folder = folders.substr(start, end - start);
    // An empty piece of PATH is the working folder, which is no place to take a program from.
    if (!folder.empty()) {
      const std::string candidate = std::string(folder) + "/zenity";
      if (TarnBinaryLocator::isExecutableFile(candidate)) return platform::Url::fileURL(candidate);
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

TarnZenityFilePicker::TarnZenityFilePicker() : executable_(zenityOnPath()) {}

std::vector<std::string> TarnZenityFilePicker::arguments() {
  // A line break cannot end a path that a user picks in practice, whereas "|" (zenity's default) can.
  return {"--file-selection", "--multiple", "--separator=\n",
          "--file-filter=Images | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.webp *.WEBP *.gif *.GIF"};
}

std::vector<std::string> TarnZenityFilePicker::parseAnswer(const std::string& output) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(std::move(line));
    start = end + 1;
  }
  return paths;
}

std::optional<std::vector<std::string>> TarnZenityFilePicker::chooseImages() {
  if (!executable_) return std::nullopt;
  try {
    const TarnProcessResult result = TarnProcessRunner::run(*executable_, arguments(), std::nullopt, std::nullopt,
                                                            /*captureFullStdout=*/true);
    // 0 is OK; 1 is Cancel or the window closed; anything else is a failure of the panel.
    if (result.exitCode != 0) return std::nullopt;
    std::vector<std::string> paths = parseAnswer(result.stdout);
    if (paths.empty()) return std::nullopt;
    return paths;
  } catch (const std::exception&) {
    // A panel that cannot start is an answer other than OK.
    return std::nullopt;
  }
}

}  // namespace tarn
