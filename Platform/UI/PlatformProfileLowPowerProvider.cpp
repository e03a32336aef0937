#include "Platform/UI/PlatformProfileLowPowerProvider.h"

#include <fstream>
#include <iterator>

namespace platform::ui {

PlatformProfileLowPowerProvider::PlatformProfileLowPowerProvider(std::string path) : path_(std::move(path)) {
  enabled_ = read();
}

bool PlatformProfileLowPowerProvider::isLowPowerProfile(const std::string& contents) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t begin = 0, end = contents.size();
  while (begin < end && space(contents[begin])) ++begin;
  while (end > begin && space(contents[end - 1])) --end;
  return contents.compare(begin, end - begin, "low-power") == 0;
}

bool PlatformProfileLowPowerProvider::read() const {
  std::ifstream in(path_);
  if (!in) return false;
  // A profile name is a short word; a larger file is not a profile.
  std::string contents(64, '\0');
  in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  contents.resize(static_cast<std::size_t>(in.gcount()));
  return isLowPowerProfile(contents);
}

void PlatformProfileLowPowerProvider::refresh() {
  const bool now = read();
  if (now == enabled_) return;
  enabled_ = now;
  observers_.notify();
}

}  // namespace platform::ui
