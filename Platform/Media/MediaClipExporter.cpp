/*
 * Exports a clip or an audio track by handing an opened source and an output path to one of the
 * media module's operations. Both exports remove the old output, open the source and then go
 * through one helper, which builds the request and turns a failed status into an exception.
 */
#include "Platform/Media/MediaClipExporter.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "Platform/Media/MediaInputFile.h"

namespace platform {
namespace {

// The result is ignored, so a file that does not exist is no error.
void removeOutput(const std::string& path) { ::unlink(path.c_str()); }

template <typename Operation>
StrevioMediaOutcome run(const MediaInputFile& file, const std::string& outputPath, bool hasRange, double start,
                        double end, Operation operation) {
  StrevioMediaExportRequest request{};
  request.input = file.input();
  request.outputPath = outputPath.c_str();
  request.hasRange = hasRange ? 1 : 0;
  request.startSeconds = start;
  request.endSeconds = end;
  StrevioMediaOutcome outcome{};
  int32_t status = operation(&request, &outcome);
  // A partly written file is removed before fail() throws, since nothing after that call runs.
  if (status != STREVIO_MEDIA_OK) {
    removeOutput(outputPath);
    file.fail(status, outcome.cause);
  }
  return outcome;
}

}  // namespace

MediaExportFileType MediaClipExporter::exportClip(const std::string& sourcePath, const std::string& outputPath,
                                                  double startSeconds, double endSeconds) {
  // Checked before the old output is removed, so a bad range leaves that file alone.
  if (!std::isfinite(startSeconds) || !std::isfinite(endSeconds) || !(startSeconds < endSeconds)) {
    throw std::invalid_argument("a clip needs a finite range whose start is before its end");
  }
  removeOutput(outputPath);
  MediaInputFile file = MediaInputFile::open(sourcePath);
  StrevioMediaOutcome outcome =
      run(file, outputPath, true, std::max(0.0, startSeconds), endSeconds, file.module().exportClip);
  // The comparison is bounded by the array's size; any type other than "mov" is reported as MP4.
  return std::strncmp(outcome.outputType, "mov", sizeof outcome.outputType) == 0 ? MediaExportFileType::quickTimeMovie
                                                                                 : MediaExportFileType::mpeg4;
}

void MediaClipExporter::exportM4A(const std::string& sourcePath, const std::string& outputPath,
                                  std::optional<std::pair<double, double>> range) {
  removeOutput(outputPath);
  MediaInputFile file = MediaInputFile::open(sourcePath);
  // A range such as (5, 5), or one holding NaN, clears hasRange instead of throwing, unlike in
  // exportClip.
  bool hasRange = range && std::isfinite(range->first) && std::isfinite(range->second) && range->second > range->first;
  run(file, outputPath, hasRange, hasRange ? std::max(0.0, range->first) : 0, hasRange ? range->second : 0,
      file.module().exportAudio);
}

}  // namespace platform
