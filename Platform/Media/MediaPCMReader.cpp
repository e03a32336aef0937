#include "Platform/Media/MediaPCMReader.h"

#include <new>

#include "Platform/Media/MediaInputFile.h"

namespace platform {
namespace {

int32_t addBytes(void* context, const uint8_t* bytes, uint64_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  try {
    out->insert(out->end(), bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

}  // namespace

std::vector<uint8_t> MediaPCMReader::readMono16k(const std::string& path) {
  MediaInputFile file = MediaInputFile::open(path);
  std::vector<uint8_t> pcm;
  StrevioMediaPCMRequest request{};
  request.input = file.input();
  request.pcmContext = &pcm;
  request.addPCM = addBytes;
  StrevioMediaOutcome outcome{};
  int32_t status = file.module().readPCM(&request, &outcome);
  if (status != STREVIO_MEDIA_OK) file.fail(status, outcome.cause);
  return pcm;
}

}  // namespace platform
