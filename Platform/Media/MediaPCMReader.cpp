/*
 * Gives the module's PCM entry point an opened file and a callback that gathers the produced bytes
 * in one vector; a status other than OK goes to the file's fail with the module's cause.
 */
#include "Platform/Media/MediaPCMReader.h"

#include "Platform/Media/MediaInputFile.h"
#include "Platform/Media/MediaModule.h"

namespace platform {
std::vector<uint8_t> MediaPCMReader::readMono16k(const std::string& path) {
  MediaInputFile file = MediaInputFile::open(path);
  std::vector<uint8_t> pcm;
  StrevioMediaPCMRequest request{};
  request.input = file.input();
  request.pcmContext = &pcm;
  request.addPCM = MediaModule::appendBytes;
  StrevioMediaOutcome outcome{};
  int32_t status = file.module().readPCM(&request, &outcome);
  if (status != STREVIO_MEDIA_OK) file.fail(status, outcome.cause);
  return pcm;
}

}  // namespace platform
