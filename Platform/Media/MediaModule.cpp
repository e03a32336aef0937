#include "Platform/Media/MediaModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <optional>

#include <fmt/format.h>

#include "Platform/Files/FilePaths.h"

namespace platform {
namespace {

struct LoaderState {
  std::mutex mutex;
  bool attempted = false;
  const StrevioMediaTable* table = nullptr;
  std::string failure;
  std::optional<std::string> onlyCandidate;
  const StrevioMediaTable* linkedTable = nullptr;
};

LoaderState& state() {
  static LoaderState shared;
  return shared;
}

std::string executablePath() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string joinedList(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    if (!text.empty()) text += ", ";
    text += path;
  }
  return text;
}

// The module file to load, or "" with the failure naming the files looked for. Under the state's mutex.
std::string findModule(const LoaderState& loader, std::string& failure) {
  std::vector<std::string> candidates = loader.onlyCandidate ? std::vector<std::string>{*loader.onlyCandidate}
                                                             : MediaModule::candidateLocations(executablePath());
  for (const std::string& candidate : candidates) {
    if (isRegularFile(candidate)) return candidate;
  }
  failure = fmt::format("the media module {} is missing (looked for {})", MediaModule::kFileName,
                        candidates.empty() ? std::string("no location") : joinedList(candidates));
  return {};
}

// Runs under the state's mutex: dlerror's text belongs to the calling thread, but the outcome is shared.
void load(LoaderState& loader) {
  const std::string chosen = findModule(loader, loader.failure);
  if (chosen.empty()) return;
  // RTLD_LOCAL: FFmpeg's symbols stay out of the program's namespace.
  void* handle = ::dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* cause = ::dlerror();
    loader.failure =
        fmt::format("the media module {} could not be loaded: {}", chosen, cause ? cause : "unknown error");
    return;
  }
  // The module stays loaded for the life of the process: FFmpeg keeps process-wide state.
  void* symbol = ::dlsym(handle, STREVIO_MEDIA_TABLE_FUNCTION);
  const StrevioMediaTable* table = symbol != nullptr ? reinterpret_cast<StrevioMediaTableFunction>(symbol)() : nullptr;
  if (table == nullptr || table->size < sizeof(StrevioMediaTable)) {
    loader.failure = fmt::format("the media module {} has no entry point {} (it belongs to another version)", chosen,
                                 STREVIO_MEDIA_TABLE_FUNCTION);
    return;
  }
  loader.table = table;
}

}  // namespace

const StrevioMediaTable* MediaModule::table(std::string& failure) {
  LoaderState& loader = state();
  std::lock_guard lock(loader.mutex);
  if (loader.linkedTable != nullptr) return loader.linkedTable;
  if (!loader.attempted) {
    loader.attempted = true;
    load(loader);
  }
  if (loader.table == nullptr) failure = loader.failure;
  return loader.table;
}

bool MediaModule::isPresent(std::string& failure) {
  LoaderState& loader = state();
  std::lock_guard lock(loader.mutex);
  if (loader.linkedTable != nullptr || loader.table != nullptr) return true;
  if (loader.attempted) {
    failure = loader.failure;
    return false;
  }
  return !findModule(loader, failure).empty();
}

std::vector<std::string> MediaModule::candidateLocations(const std::string& executablePath) {
  std::vector<std::string> candidates;
  if (executablePath.empty() || executablePath.front() != '/') return candidates;
  const std::string folder = FilePaths::deletingLastComponent(executablePath);
  candidates.push_back(FilePaths::appending(folder, kFileName));
  const std::string prefix = FilePaths::deletingLastComponent(folder);
  candidates.push_back(
      FilePaths::appending(prefix.empty() ? std::string("/") : prefix, std::string("lib/strevio/") + kFileName));
#ifdef STREVIO_BUILD_DIRECTORY
  // Test and benchmark programs sit in subfolders of the build folder, the module at its top.
  const std::string buildFolder = STREVIO_BUILD_DIRECTORY;
  if (!buildFolder.empty() && folder.size() > buildFolder.size() &&
      folder.compare(0, buildFolder.size(), buildFolder) == 0 && folder[buildFolder.size()] == '/') {
    candidates.push_back(FilePaths::appending(buildFolder, kFileName));
  }
#endif
  return candidates;
}

void MediaModule::useModuleAt(const std::string& path) {
  LoaderState& loader = state();
  std::lock_guard lock(loader.mutex);
  loader.onlyCandidate = path;
  loader.linkedTable = nullptr;
  loader.attempted = false;
  loader.table = nullptr;
  loader.failure.clear();
}

void MediaModule::useTable(const StrevioMediaTable* table) {
  LoaderState& loader = state();
  std::lock_guard lock(loader.mutex);
  loader.linkedTable = table;
}

void MediaModule::useDefaultLocations() {
  LoaderState& loader = state();
  std::lock_guard lock(loader.mutex);
  loader.onlyCandidate.reset();
  loader.linkedTable = nullptr;
  loader.attempted = false;
  loader.table = nullptr;
  loader.failure.clear();
}

int32_t MediaModule::appendBytes(void* context, const uint8_t* bytes, uint64_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  try {
    out->insert(out->end(), bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
#define STREVIO_MEDIA_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STREVIO_MEDIA_LSAN 1
#endif
#endif
#ifdef STREVIO_MEDIA_LSAN
// Sanitizer builds only: libsrt, which libavformat pulls in, leaves one allocation of its load-time
// initializer unreachable when the module is loaded on a worker thread. It is not ours to free.
// Quietly, so that the end-to-end tests still see a clean standard error. Fontconfig's configuration
// parser, which the graphics layer loads, does the same (Platform/Graphics/CairoGraphicsContext.cpp);
// its frames carry no symbols, so the library is named.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsrt-gnutls.so\nleak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
