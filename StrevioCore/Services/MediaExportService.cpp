#include "StrevioCore/Services/MediaExportService.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <future>
#include <mutex>
#include <random>

#include <fmt/printf.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/ColorQuantizer.h"
#include "Platform/Graphics/GIFWriter.h"
#include "Platform/Graphics/GraphicsError.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaAssetError.h"
#include "Platform/Media/MediaClipExporter.h"
#include "Platform/Media/MediaFrameGenerator.h"
#include "StrevioCore/Models/StrevioTimeFormatter.h"
#include "StrevioCore/Services/MediaExportContactSheetLayout.h"
#include "StrevioCore/Services/MediaExportGIFPlan.h"
#include "TarnKit/System/TarnProcessRunner.h"

namespace strevio::MediaExportService {
namespace {

std::mutex passthroughMutex;
std::optional<ClipPassthrough> passthroughOverride;

ClipPassthrough currentPassthrough() {
  std::lock_guard lock(passthroughMutex);
  if (passthroughOverride) return *passthroughOverride;
  return [](const std::string& source, const std::string& output, double start, double end) {
    platform::MediaClipExporter::exportClip(source, output, start, end);
  };
}

bool isRangeValid(double start, double end) {
  return std::isfinite(start) && std::isfinite(end) && start + kMinimumRangeSeconds < end;
}

// Outputs are files: the path of another address names no file of the caller's, and deleting or
// writing it would touch whatever local file happens to have that path.
void requireFileOutput(const platform::Url& output) {
  if (!output.isFileURL()) throw MediaExportError::exportFailed("The output address is not a file address.");
}

// Writing onto the source would destroy the media being read; the file is compared by device and
// inode, so another path, a hard link or a symbolic link to it is refused too.
void refuseOutputOnSource(const platform::Url& source, const platform::Url& output) {
  if (source.isFileURL() && platform::FileIO::isSameFile(source.path(), output.path())) {
    throw MediaExportError::exportFailed("The output '" + output.path() +
                                         "' is the source file; choose another output.");
  }
}

bool isFile(const std::string& path) { return platform::FileIO::status(path).isRegularFile; }

[[noreturn]] void throwWriteFailure(const std::string& outputPath, const std::string& cause) {
  throw MediaExportError::exportFailed("Could not write '" + outputPath + "': " + cause);
}

// What ffmpeg says last is its cause; the lines before it are its set-up and progress.
constexpr std::size_t kToolErrorLines = 4;

// A name in the output's folder for the file being written, hidden and unique; `suffix` keeps an
// extension for tools that choose the container by it.
std::string temporarySibling(const std::string& outputPath, const std::string& suffix) {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  uint64_t value = 0;
  {
    std::lock_guard lock(mutex);
    value = generator();
  }
  std::size_t slash = outputPath.rfind('/');
  std::string folder = slash == std::string::npos ? "." : outputPath.substr(0, slash);
  if (folder.empty()) folder = "/";
  return fmt::sprintf("%s/.strevio-%016llx.tmp%s", folder == "/" ? "" : folder, static_cast<unsigned long long>(value),
                      suffix);
}

// Makes the finished temporary file the output: flushed to disk, then renamed over it. Until the
// rename the earlier output stays as it was; a failure removes the temporary and names the cause.
void commitTemporary(const std::string& temporary, const std::string& outputPath) {
  int descriptor = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  int error = descriptor < 0 ? errno : 0;
  if (descriptor >= 0) {
    if (::fsync(descriptor) != 0) error = errno;
    ::close(descriptor);
  }
  if (error == 0 && ::rename(temporary.c_str(), outputPath.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    throwWriteFailure(outputPath, platform::FileIO::describeError(error));
  }
}

// True when the clip was written; false when the media layer cannot copy this source, so that the
// ffmpeg fallback may try. A failure to write the file is the export's failure: ffmpeg would meet the
// same full disk or closed folder.
bool tryPassthrough(const platform::Url& source, double start, double end, const platform::Url& output) {
  if (!source.isFileURL()) return false;  // the media layer reads local files only
  const std::string outputPath = output.path();
  const std::string temporary = temporarySibling(outputPath, "");
  try {
    currentPassthrough()(source.path(), temporary, start, end);
  } catch (const platform::MediaAssetError& error) {
    ::unlink(temporary.c_str());
    if (error.reason() == platform::MediaAssetError::Reason::writeFailed) throwWriteFailure(outputPath, error.cause());
    return false;
  } catch (const std::exception&) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (!isFile(temporary)) {
    ::unlink(temporary.c_str());
    return false;
  }
  commitTemporary(temporary, outputPath);
  return true;
}

platform::Url ffmpegFallback(const platform::Url& source, double start, double end, const platform::Url& output,
                             const platform::Url& ffmpeg) {
  const std::string outputPath = output.path();
  const std::string extension = output.pathExtension();
  const std::string temporary = temporarySibling(outputPath, extension.empty() ? "" : "." + extension);
  tarn::TarnProcessResult result =
      tarn::TarnProcessRunner::run(ffmpeg, ffmpegClipArguments(source.path(), start, end, temporary), std::nullopt,
                                   std::nullopt, /*captureFullStdout=*/true);
  if (result.exitCode != 0 || !isFile(temporary)) {
    ::unlink(temporary.c_str());
    throw MediaExportError::exportFailed(result.stderrTail(kToolErrorLines));
  }
  commitTemporary(temporary, outputPath);
  return output;
}

bool meansNoExporter(platform::MediaAssetError::Reason reason) {
  using Reason = platform::MediaAssetError::Reason;
  return reason == Reason::refusedFormat || reason == Reason::unsupportedMedia || reason == Reason::moduleUnavailable ||
         reason == Reason::noSuitableTrack;
}

platform::GraphicsImage graphicsImage(platform::MediaFrame&& frame) {
  platform::GraphicsImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.rgba = std::move(frame.rgba);
  return image;
}

}  // namespace

std::vector<std::string> ffmpegClipArguments(const std::string& sourcePath, double startSeconds, double endSeconds,
                                             const std::string& outputPath) {
  const double start = std::max(0.0, startSeconds);
  return {"-hide_banner", "-v",
          "error",        "-y",
          "-ss",          fmt::sprintf("%.3f", start),
          "-t",           fmt::sprintf("%.3f", endSeconds - start),
          "-i",           sourcePath,
          "-c",           "copy",
          "-movflags",    "+faststart",
          outputPath};
}

void replaceClipPassthrough(std::optional<ClipPassthrough> passthrough) {
  std::lock_guard lock(passthroughMutex);
  passthroughOverride = std::move(passthrough);
}

platform::Url exportLosslessClipNow(const platform::Url& sourceURL, double startSeconds, double endSeconds,
                                    const platform::Url& outputURL, const std::optional<platform::Url>& ffmpegURL) {
  if (!isRangeValid(startSeconds, endSeconds)) throw MediaExportError::invalidRange();
  requireFileOutput(outputURL);
  refuseOutputOnSource(sourceURL, outputURL);
  const double start = std::max(0.0, startSeconds);
  if (tryPassthrough(sourceURL, start, endSeconds, outputURL)) return outputURL;
  if (ffmpegURL && sourceURL.isFileURL()) return ffmpegFallback(sourceURL, start, endSeconds, outputURL, *ffmpegURL);
  throw MediaExportError::exportUnavailable();
}

platform::Url extractAudioM4ANow(const platform::Url& sourceURL, const platform::Url& outputURL,
                                 const std::optional<std::pair<double, double>>& timeRange) {
  requireFileOutput(outputURL);
  refuseOutputOnSource(sourceURL, outputURL);
  if (!sourceURL.isFileURL()) throw MediaExportError::exportUnavailable();
  std::optional<std::pair<double, double>> range;
  if (timeRange && timeRange->second > timeRange->first + kMinimumRangeSeconds) {
    range = std::pair{std::max(0.0, timeRange->first), timeRange->second};
  }
  const std::string outputPath = outputURL.path();
  const std::string temporary = temporarySibling(outputPath, "");
  try {
    platform::MediaClipExporter::exportM4A(sourceURL.path(), temporary, range);
  } catch (const platform::MediaAssetError& error) {
    ::unlink(temporary.c_str());
    if (meansNoExporter(error.reason())) throw MediaExportError::exportUnavailable();
    if (error.reason() == platform::MediaAssetError::Reason::writeFailed) throwWriteFailure(outputPath, error.cause());
    throw MediaExportError::exportFailed(error.what());
  } catch (const std::exception& error) {
    ::unlink(temporary.c_str());
    throw MediaExportError::exportFailed(error.what());
  }
  // The exporter reported success without leaving a file: the status it ended in is all there is to say.
  if (!isFile(temporary)) {
    ::unlink(temporary.c_str());
    throw MediaExportError::exportFailed("Export status 3");
  }
  commitTemporary(temporary, outputPath);
  return outputURL;
}

platform::Url exportAnimatedGIFNow(const platform::Url& sourceURL, double startSeconds, double endSeconds,
                                   const platform::Url& outputURL, double fps, double maxDimension) {
  const MediaExportGIFPlan plan = MediaExportGIFPlan::make(startSeconds, endSeconds, fps, maxDimension);
  requireFileOutput(outputURL);
  refuseOutputOnSource(sourceURL, outputURL);
  platform::MediaFrameGenerator generator;
  generator.appliesPreferredTrackTransform = true;
  generator.maximumSize = {plan.maximumDimension, plan.maximumDimension};
  generator.requestedTimeToleranceBefore = MediaExportGIFPlan::kFrameTimeToleranceSeconds;
  generator.requestedTimeToleranceAfter = MediaExportGIFPlan::kFrameTimeToleranceSeconds;

  int64_t nextIndex = 0;
  // The next frame that can be had; a frame that cannot is left out.
  auto nextImage = [&]() -> std::optional<platform::GraphicsImage> {
    while (sourceURL.isFileURL() && nextIndex < plan.frameCount) {
      const int64_t index = nextIndex++;
      try {
        platform::GraphicsImage image = graphicsImage(generator.image(sourceURL.path(), plan.frameTime(index)));
        if (image.isConsistent()) return image;
      } catch (const std::exception&) {
      }
    }
    return std::nullopt;
  };
  // Without a single frame the output is not touched at all.
  std::optional<platform::GraphicsImage> first = nextImage();
  if (!first) throw MediaExportError::noFramesExtracted();
  std::optional<platform::GIFWriter> writer;
  try {
    writer.emplace(first->width, first->height, 0);
  } catch (const platform::GraphicsError&) {
    throw MediaExportError::exportFailed("Could not initialize GIF encoder.");
  }

  // Frames are encoded as they arrive and their bytes go to the file at once, so a long 1080p range is
  // never held decoded and a full disk or a closed folder stops the export at its first frame. The
  // colour reduction and encoding of one frame overlap the decoding of the next; the requests
  // themselves stay one after another.
  int64_t written = 0;
  auto encode = [&writer, &plan](platform::GraphicsImage image, int64_t place) {
    try {
      writer->addFrame(platform::ColorQuantizer::quantize(image), plan.frameDelaySeconds(place));
      return true;
    } catch (const platform::GraphicsError& error) {
      // One track keeps its picture size; a frame that changed it is left out like a failed one.
      if (error.reason() == platform::GraphicsError::Reason::invalidImage) return false;
      throw MediaExportError::exportFailed("Failed to finalize GIF file.");
    }
  };
  const std::string outputPath = outputURL.path();
  try {
    platform::FileIO::writeFileAtomicallyInPieces(outputPath, [&](const platform::FileIO::PieceWriter& write) {
      auto flush = [&] {
        const std::vector<uint8_t> bytes = writer->takeEncodedBytes();
        write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      };
      std::future<bool> encoding;
      auto finishEncoding = [&] {
        if (!encoding.valid()) return;
        if (encoding.get()) written += 1;  // frames go into the file in order
        flush();
      };
      for (std::optional<platform::GraphicsImage> image = std::move(first); image; image = nextImage()) {
        finishEncoding();
        // The next frame is decoded while this one is encoded.
        encoding = std::async(std::launch::async, encode, std::move(*image), written);
      }
      finishEncoding();
      std::vector<uint8_t> rest;
      try {
        rest = writer->finish();
      } catch (const platform::GraphicsError&) {
        throw MediaExportError::exportFailed("Failed to finalize GIF file.");
      }
      write(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    });
  } catch (const platform::FileError& error) {
    throwWriteFailure(outputPath, error.errorNumber() != 0 ? platform::FileIO::describeError(error.errorNumber())
                                                           : std::string(error.what()));
  }
  return outputURL;
}

platform::Url exportContactSheetPNGNow(const platform::Url& sourceURL, const std::string& title, int64_t columns,
                                       int64_t rows, const platform::Url& outputURL) {
  const MediaExportContactSheetLayout layout(columns, rows);
  requireFileOutput(outputURL);
  refuseOutputOnSource(sourceURL, outputURL);
  if (!sourceURL.isFileURL()) {
    throw platform::MediaAssetError(platform::MediaAssetError::Reason::unreadable, sourceURL.absoluteString(),
                                    "only local files can be read");
  }
  const platform::MediaAsset asset = platform::MediaAsset::open(sourceURL.path());
  const double duration = asset.durationSeconds().value_or(NAN);
  if (!std::isfinite(duration) || !(duration > MediaExportContactSheetLayout::kShortestMediaSeconds)) {
    throw MediaExportError::invalidRange();
  }

  platform::MediaFrameGenerator generator;
  generator.appliesPreferredTrackTransform = true;
  generator.maximumSize = {MediaExportContactSheetLayout::kLargestFrameWidth,
                           MediaExportContactSheetLayout::kLargestFrameHeight};
  generator.requestedTimeToleranceBefore = MediaExportContactSheetLayout::kFrameTimeToleranceSeconds;
  generator.requestedTimeToleranceAfter = MediaExportContactSheetLayout::kFrameTimeToleranceSeconds;
  struct Delivered {
    platform::GraphicsImage image;
    double seconds;
  };
  std::vector<Delivered> frames;
  for (double seconds : layout.frameTimes(duration)) {
    try {
      frames.push_back({graphicsImage(generator.image(sourceURL.path(), seconds)), seconds});
    } catch (const std::exception&) {
      // a failed frame leaves its slot to the next one
    }
  }
  if (frames.empty()) throw MediaExportError::noFramesExtracted();

  std::optional<platform::CairoGraphicsContext> context;
  try {
    context.emplace(layout.canvasWidth(), layout.canvasHeight());
  } catch (const platform::GraphicsError&) {
    throw MediaExportError::exportFailed("Unable to create graphics context.");
  }
  context->fillAll({0.05, 0.04, 0.06, 1});

  const platform::GraphicsFont titleFont{platform::GraphicsFont::Design::sans, 20, 600};
  const platform::GraphicsFont subtitleFont{platform::GraphicsFont::Design::monospaced, 13, 500};
  const platform::GraphicsFont badgeFont{platform::GraphicsFont::Design::monospaced, 11, 700};
  const double height = layout.canvasHeight();
  // Texts are placed by the bottom-left corner of their box, in coordinates that grow upwards.
  const platform::Size titleSize = context->measureText(title, titleFont);
  context->drawText(title, titleFont, {1, 1, 1, 0.95}, layout.textTopLeft(24, height - 52, titleSize.height));
  const std::string subtitle = layout.subtitle(duration);
  const platform::Size subtitleSize = context->measureText(subtitle, subtitleFont);
  context->drawText(subtitle, subtitleFont, {1.0, 0.42, 0.62, 1},
                    layout.textTopLeft(24, height - 72, subtitleSize.height));

  for (std::size_t j = 0; j < frames.size(); ++j) {
    const platform::Rect tile = layout.tileRect(static_cast<int64_t>(j));
    context->saveState();
    context->beginPath();
    context->addRoundedRect(tile, MediaExportContactSheetLayout::kTileCornerRadius);
    context->clipToPath();
    context->setFillColor({0, 0, 0, 1});
    context->beginPath();
    context->addRect(tile);
    context->fillPath();
    const platform::GraphicsImage& image = frames[j].image;
    if (image.width > 0 && image.height > 0) {
      context->drawImage(image, MediaExportContactSheetLayout::imageRect(tile, image.width, image.height));
    }
    const std::string clock = StrevioTimeFormatter::formatClock(frames[j].seconds);
    const platform::Size textSize = context->measureText(clock, badgeFont);
    const platform::Rect badge = MediaExportContactSheetLayout::badgeRect(tile, textSize);
    context->setFillColor({0, 0, 0, 0.78});
    context->beginPath();
    context->addRoundedRect(badge, MediaExportContactSheetLayout::kBadgeCornerRadius);
    context->fillPath();
    // The text's box bottom is 2 above the badge's bottom.
    context->drawText(clock, badgeFont, {1, 1, 1, 1}, {badge.minX() + 6, badge.maxY() - 2 - textSize.height});
    context->restoreState();
  }

  std::vector<uint8_t> png;
  try {
    png = context->pngBytes();
  } catch (const platform::GraphicsError&) {
    throw MediaExportError::exportFailed("Failed to encode PNG.");
  }
  platform::FileIO::writeFileAtomically(outputURL.path(),
                                        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  return outputURL;
}

asio::awaitable<platform::Url> exportLosslessClip(platform::Url sourceURL, double startSeconds, double endSeconds,
                                                  platform::Url outputURL, std::optional<platform::Url> ffmpegURL) {
  auto work = [sourceURL, startSeconds, endSeconds, outputURL, ffmpegURL] {
    return exportLosslessClipNow(sourceURL, startSeconds, endSeconds, outputURL, ffmpegURL);
  };
  co_return co_await platform::runOnWorker(std::move(work));
}

asio::awaitable<platform::Url> extractAudioM4A(platform::Url sourceURL, platform::Url outputURL,
                                               std::optional<std::pair<double, double>> timeRange) {
  auto work = [sourceURL, outputURL, timeRange] { return extractAudioM4ANow(sourceURL, outputURL, timeRange); };
  co_return co_await platform::runOnWorker(std::move(work));
}

asio::awaitable<platform::Url> exportAnimatedGIF(platform::Url sourceURL, double startSeconds, double endSeconds,
                                                 platform::Url outputURL, double fps, double maxDimension) {
  auto work = [sourceURL, startSeconds, endSeconds, outputURL, fps, maxDimension] {
    return exportAnimatedGIFNow(sourceURL, startSeconds, endSeconds, outputURL, fps, maxDimension);
  };
  co_return co_await platform::runOnWorker(std::move(work));
}

asio::awaitable<platform::Url> exportContactSheetPNG(platform::Url sourceURL, std::string title, int64_t columns,
                                                     int64_t rows, platform::Url outputURL) {
  auto work = [sourceURL, title = std::move(title), columns, rows, outputURL] {
    return exportContactSheetPNGNow(sourceURL, title, columns, rows, outputURL);
  };
  co_return co_await platform::runOnWorker(std::move(work));
}

}  // namespace strevio::MediaExportService
