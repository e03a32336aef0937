/*
 * Puts text on the desktop clipboard by running a command-line tool through the given runner.
 * setString() looks for the tools at each call, tries wl-copy first and falls back to xclip when
 * that is absent or fails. Only after a success is the text kept in copied_, which is all that
 * data() and image() read.
 */
#include "Platform/Pasteboard/SystemPasteboard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>

namespace platform {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // Folders can carry execute permission too, hence the regular file test; stat follows links, so
  // a linked tool counts.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

}  // namespace

SystemPasteboard::SystemPasteboard(ToolRunner runner, std::optional<std::string> searchPath)
    : runner_(std::move(runner)) {
  // A given path replaces PATH even when it is empty, and then no tool is found.
  if (searchPath) {
    searchPath_ = std::move(*searchPath);
  } else if (const char* path = std::getenv("PATH")) {
    searchPath_ = path;
  }
}

std::optional<std::string> SystemPasteboard::data(std::string_view type) const { return copied_.data(type); }

std::optional<GraphicsImage> SystemPasteboard::image() const { return copied_.image(); }

std::optional<std::string> SystemPasteboard::findTool(std::string_view name, std::string_view searchPath) {
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    // The last entry has no colon after it, so its end is clamped to the size; start then passes
    // the size and the loop ends.
    const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
    const std::string_view folder = searchPath.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate(folder);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (isExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

bool SystemPasteboard::setString(std::string_view text) {
  if (!runner_) return false;
  bool copied = false;
  if (auto tool = findTool("wl-copy", searchPath_)) copied = copyWithWlCopy(*tool, text);
  if (!copied)
    if (auto tool = findTool("xclip", searchPath_)) copied = copyWithXclip(*tool, text);
  if (copied) copied_.setString(text);
  return copied;
}

bool SystemPasteboard::copyWithWlCopy(const std::string& tool, std::string_view text) const {
  // An argument cannot hold NUL, nor be longer than the kernel takes.
  if (text.size() > argumentTextLimit || text.find('\0') != std::string_view::npos) return false;
  // Ends the options, so text that begins with a dash is copied and not parsed.
  std::vector<std::string> arguments{"--"};
  // Without text arguments the tool would read its (empty) input: the same empty copy.
  if (!text.empty()) arguments.emplace_back(text);
  try {
    return runner_(tool, arguments) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool SystemPasteboard::copyWithXclip(const std::string& tool, std::string_view text) const {
  std::string path = temporaryFolder() + "/pasteboard-XXXXXX";
  // mkstemp replaces the X characters inside path itself, so path then names the new file.
  const int descriptor = ::mkstemp(path.data());
  if (descriptor < 0) return false;
  ::close(descriptor);
  bool copied = false;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Tested after close(), which flushes, so a failed write keeps the tool from copying partial
    // text.
    if (out) {
      try {
        copied = runner_(tool, {"-selection", "clipboard", "-in", path}) == 0;
      } catch (const std::exception&) {
        copied = false;
      }
    }
  }
  ::unlink(path.c_str());
  return copied;
}

}  // namespace platform
