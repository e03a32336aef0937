#pragma once
// The still picture above the seek bar while the pointer hovers over or drags along it. The media's
// duration is cut into 140 buckets (at least one second wide); a request for a bucket that is cached
// shows its picture at once, any other bucket is rendered 45 ms later unless a request for another
// uncached bucket replaced it meanwhile. Pictures are fitted into 336 x 190 and may come from any frame
// within 0.75 s of the bucket's time; the last 90 stay cached until the media changes.
//
// Main thread: every operation, field and callback. Only the frame rendering runs on the worker pool;
// its result is applied back on the main queue, and dropped when its task was cancelled, the service is
// gone or the media changed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "Platform/Concurrency/MainTask.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Graphics/GraphicsImage.h"
#include "Platform/Url/Url.h"

namespace strevio {

class ThumbnailPreviewService final {
 public:
  // One picture object: a cache hit publishes the very object that was published before.
  using Image = std::shared_ptr<const platform::GraphicsImage>;
  template <typename T>
  using Subscription = typename platform::Published<T>::Subscription;

  static constexpr int64_t bucketCount = 140;
  static constexpr double minimumBucketWidthSeconds = 1;
  static constexpr std::size_t cacheCountLimit = 90;
  static constexpr double debounceSeconds = 0.045;
  static constexpr uint32_t maximumWidth = 336;
  static constexpr uint32_t maximumHeight = 190;
  static constexpr double frameToleranceSeconds = 0.75;

  struct Environment {
    // Waits the given seconds on the continuous clock, on the main queue; cancelled with the task that
    // awaits it (it then throws or returns early). Empty: a steady timer.
    std::function<asio::awaitable<void>(double seconds)> sleep;
    // Renders the picture at a time; called on a worker thread, never throws. Empty: renderThumbnail.
    std::function<std::optional<platform::GraphicsImage>(const platform::Url& url, double seconds)> render;
  };

  ThumbnailPreviewService();
  explicit ThumbnailPreviewService(Environment environment);
  ~ThumbnailPreviewService();
  ThumbnailPreviewService(const ThumbnailPreviewService&) = delete;
  ThumbnailPreviewService& operator=(const ThumbnailPreviewService&) = delete;

  // Null: show nothing.
  const Image& currentPreviewImage() const { return currentPreviewImage_.value(); }
  // The media time pointed at, after clamping; not the time the picture was taken from.
  const std::optional<double>& currentPreviewTime() const { return currentPreviewTime_.value(); }
  // Subscribers receive the current value at once, then every assigned value just before the field takes it.
  [[nodiscard]] Subscription<Image> subscribeToCurrentPreviewImage(std::function<void(const Image&)> subscriber);
  [[nodiscard]] Subscription<std::optional<double>> subscribeToCurrentPreviewTime(
      std::function<void(const std::optional<double>&)> subscriber);

  // The same media (both absent counts as the same) only takes the new duration, keeping the cache and
  // the shown picture. Other media clear everything first; an absent or non-file URL leaves the service
  // unconfigured. A duration that is not finite or negative counts as 0.
  void configure(const std::optional<platform::Url>& url, double durationSeconds);
  // Publishes the clamped time and the bucket's picture, now when cached, else when rendered. Without
  // media, with a duration of 0 or with a time that is not finite, clears the preview instead.
  void requestPreview(double seconds);
  // Hides the preview and cancels the pending render; publishes nothing when nothing is shown.
  void clearPreview();
  // Forgets the media and every cached picture.
  void reset();

  // The picture at the time (negative counts as 0, taken at a 1/600 s grid), with the track's display
  // matrix applied, fitted into 336 x 190, from any frame within 0.75 s; none when the file cannot be
  // read or has no video. Blocking, any thread, never throws.
  static std::optional<platform::GraphicsImage> renderThumbnail(const platform::Url& url, double seconds);

 private:
  // What the render task holds weakly: it goes with the service.
  struct Anchor {
    ThumbnailPreviewService* service = nullptr;
  };

  static asio::awaitable<void> renderBucket(std::weak_ptr<Anchor> anchor, Environment environment, platform::Url url,
                                            int64_t bucket, double frameSeconds);

  Image cachedImage(int64_t bucket);
  void storeImage(int64_t bucket, Image image);

  platform::Published<Image> currentPreviewImage_{nullptr};
  platform::Published<std::optional<double>> currentPreviewTime_{std::nullopt};
  std::optional<platform::Url> activeURL_;
  double activeDuration_ = 0;
  // Least recently used first; at most cacheCountLimit entries.
  std::vector<std::pair<int64_t, Image>> cache_;
  std::optional<platform::MainTask> pendingTask_;
  std::optional<int64_t> lastRequestedBucket_;
  Environment environment_;
  std::shared_ptr<Anchor> anchor_;
};

}  // namespace strevio
