// Arbitrary bytes as an application's current log file: reading back and exporting never throw, and
// every record that is read codes and decodes back to itself. The redaction takes any text.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzScratchFolder.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "TarnKit/Utilities/TarnLogEntry.h"

namespace {

struct Workspace {
  // Declared first, so removed after the logger has closed its file.
  fuzz::FuzzScratchFolder folder{"tarn-log-fuzz"};
  std::unique_ptr<tarn::TarnAppLogger> logger =
      std::make_unique<tarn::TarnAppLogger>("Fuzz App", platform::Url::fileURL(folder.path(), true), 4096, 1, [] {
        return tarn::TarnAppVersion{"1.2.0", "120"};
      });
};

Workspace& workspace() {
  static Workspace shared;
  return shared;
}

void writeWhole(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Workspace& work = workspace();
  writeWhole(work.logger->currentLogFileURL().path(), text);

  for (const auto& entry : work.logger->recentEntries(64, tarn::TarnLogLevel::debug)) {
    if (tarn::TarnLogEntry::fromJson(entry.toJson()) != entry) std::abort();
  }
  if (work.logger->recentEntries(1, tarn::TarnLogLevel::warn).size() > 1) std::abort();
  (void)work.logger->exportPlainText(16, tarn::TarnLogLevel::info);
  (void)tarn::TarnAppLogger::redactSecrets(text.substr(0, 4096));
  return 0;
}
