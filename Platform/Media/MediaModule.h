#pragma once
// Finds and loads the FFmpeg-backed media module the first time a media file is opened.
//
// The module is looked for only where this installation put it, derived from the running executable:
// next to it (the build folder), in ../lib/strevio/ (an installed prefix, the executable in bin/), and,
// for the tests and benchmarks in subfolders of the build folder, at the top of the folder the
// library was built in. No environment variable or input can point it at another library.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Media/MediaModuleInterface.h"

namespace platform {

class MediaModule {
 public:
  static constexpr const char* kFileName = "strevio-media.so";

  // The module's entry points, loading it on the first call. Null when it is missing or unusable;
  // failure then names the module and the cause. The outcome of the first load is kept.
  static const StrevioMediaTable* table(std::string& failure);
  // Whether the module file is there to load, without loading it (and FFmpeg with it); when it is not,
  // failure says so with the files looked for, as table() would.
  static bool isPresent(std::string& failure);

  // The files tried, in order, for an executable at the given path.
  static std::vector<std::string> candidateLocations(const std::string& executablePath);

  // For tests and the fuzzer: the next load tries only this file, or uses a table linked into the
  // program; useDefaultLocations() goes back to the search above. A module once loaded stays loaded.
  static void useModuleAt(const std::string& path);
  static void useTable(const StrevioMediaTable* table);
  static void useDefaultLocations();

  // A byte sink for the module's output callbacks: appends to the std::vector<uint8_t> the context
  // points at; 1 when memory ran out, so the module stops and reports it.
  static int32_t appendBytes(void* context, const uint8_t* bytes, uint64_t count);
};

}  // namespace platform
