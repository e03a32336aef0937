#pragma once
// A private folder under $TMPDIR (or /tmp) for one fuzzer run, removed with everything in it when the
// run ends: libFuzzer leaves through exit(), so a static instance is destroyed and runs leave nothing.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

class FuzzScratchFolder {
 public:
  explicit FuzzScratchFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~FuzzScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FuzzScratchFolder(const FuzzScratchFolder&) = delete;
  FuzzScratchFolder& operator=(const FuzzScratchFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace fuzz
