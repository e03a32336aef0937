/*
 * Renders pictures of a local video for requested times and publishes them, with the time, to
 * subscribers. A request is rounded to a bucket; it shows the cached picture or replaces the
 * pending task, which waits out the debounce, renders on a worker, then stores the picture and
 * publishes it if its bucket is still the last one requested. configure must first supply a file
 * URL and a positive duration, or requests only clear the preview. The task holds the service's
 * anchor weakly, so it can outlast the service.
 */
#include "StrevioCore/Services/ThumbnailPreviewService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Media/MediaFrameGenerator.h"

namespace strevio {

namespace {

constexpr double kTimeScale = 600;

asio::awaitable<void> timerSleep(double seconds) {
  // Written as a negation so that NaN returns at once too.
  if (!(seconds > 0)) co_return;
  asio::steady_timer timer(
      co_await asio::this_coro::executor,
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

ThumbnailPreviewService::ThumbnailPreviewService() : ThumbnailPreviewService(Environment{}) {}

ThumbnailPreviewService::ThumbnailPreviewService(Environment environment)
    : environment_(std::move(environment)), anchor_(std::make_shared<Anchor>()) {
  if (!environment_.sleep) environment_.sleep = timerSleep;
  if (!environment_.render) environment_.render = renderThumbnail;
  anchor_->service = this;
}

ThumbnailPreviewService::~ThumbnailPreviewService() {
  // Cleared before the cancel, so a task that still resumes finds no service behind the anchor.
  anchor_->service = nullptr;
  if (pendingTask_) pendingTask_->cancel();
}

ThumbnailPreviewService::Subscription<ThumbnailPreviewService::Image>
ThumbnailPreviewService::subscribeToCurrentPreviewImage(std::function<void(const Image&)> subscriber) {
  return currentPreviewImage_.subscribe(std::move(subscriber));
}

ThumbnailPreviewService::Subscription<std::optional<double>> ThumbnailPreviewService::subscribeToCurrentPreviewTime(
    std::function<void(const std::optional<double>&)> subscriber) {
  return currentPreviewTime_.subscribe(std::move(subscriber));
}

void ThumbnailPreviewService::configure(const std::optional<platform::Url>& url, double durationSeconds) {
  double duration = std::isfinite(durationSeconds) ? durationSeconds : 0;
  if (duration < 0) duration = 0;
  // The same source only takes the new duration; picture, cache and pending render stay.
  if (url == activeURL_) {
    activeDuration_ = duration;
    return;
  }
  clearPreview();
  activeURL_.reset();
  activeDuration_ = 0;
  cache_.clear();
  // Any other URL leaves the service without a source, as no URL does.
  if (!url || !url->isFileURL()) return;
  activeURL_ = url;
  activeDuration_ = duration;
}

void ThumbnailPreviewService::requestPreview(double seconds) {
  if (!activeURL_ || !(activeDuration_ > 0) || !std::isfinite(seconds)) {
    clearPreview();
    return;
  }
  const double time = std::clamp(seconds, 0.0, activeDuration_);
  // Long media divide into bucketCount steps, short media use the minimum width. If the count were
  // 100 and the minimum 1 s, 600 s would give 6 s buckets, and a request at 20 s would round to
  // bucket 3, rendered at 18 s.
  const double width = std::max(activeDuration_ / static_cast<double>(bucketCount), minimumBucketWidthSeconds);
  // At most bucketCount by construction; the clamp keeps rounding at the top from leaving the range.
  const auto bucket = static_cast<int64_t>(std::clamp(std::round(time / width), 0.0, static_cast<double>(bucketCount)));

  // Published before the bucket checks, so the time follows every valid request even when the
  // picture does not change.
  currentPreviewTime_.set(time);

  if (Image cached = cachedImage(bucket)) {
    if (currentPreviewImage_.value() != cached) currentPreviewImage_.set(std::move(cached));
    // A render still running for another bucket then only fills the cache and does not replace
    // this picture.
    lastRequestedBucket_ = bucket;
    return;
  }
  // This bucket is already pending or has been tried. A render that gave no picture is not
  // repeated until another bucket is requested or the preview is cleared.
  if (lastRequestedBucket_ == bucket) return;

  lastRequestedBucket_ = bucket;
  // During a fast drag each new bucket cancels the one before it, mostly within the debounce.
  if (pendingTask_) pendingTask_->cancel();
  // Rounding up can pass the end: with 4 s buckets and 10 s of media, the last bucket is 3, and
  // its 12 s is cut to 10.
  const double frameSeconds = std::min(width * static_cast<double>(bucket), activeDuration_);
  pendingTask_ = platform::MainTask::spawn(renderBucket(anchor_, environment_, *activeURL_, bucket, frameSeconds));
}

void ThumbnailPreviewService::clearPreview() {
  if (pendingTask_) pendingTask_->cancel();
  pendingTask_.reset();
  // Forgotten so that the same bucket can be requested again afterwards.
  lastRequestedBucket_.reset();
  // Values already empty are not set again, which spares subscribers a repeated notice.
  if (currentPreviewImage_.value()) currentPreviewImage_.set(nullptr);
  if (currentPreviewTime_.value()) currentPreviewTime_.set(std::nullopt);
}

void ThumbnailPreviewService::reset() {
  clearPreview();
  activeURL_.reset();
  activeDuration_ = 0;
  cache_.clear();
}

// g++ 12 inlines asio's recycling frame allocator into this coroutine and then reports its matching
// delete as mismatched (a false positive; the frame is allocated and freed by the same pair).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<void> ThumbnailPreviewService::renderBucket(std::weak_ptr<Anchor> anchor, Environment environment,
                                                            platform::Url url, int64_t bucket, double frameSeconds) {
  co_await environment.sleep(debounceSeconds);
  if (platform::MainTask::isCancelled(co_await asio::this_coro::cancellation_state)) co_return;

  // Captures copies only, so the worker touches no member of the service.
  auto work = [render = environment.render, url, frameSeconds] { return render(url, frameSeconds); };
  std::optional<platform::GraphicsImage> frame = co_await platform::runOnWorker(std::move(work));

  // Asked again because the request may have been cancelled while the frame was rendering.
  if (platform::MainTask::isCancelled(co_await asio::this_coro::cancellation_state)) co_return;
  const std::shared_ptr<Anchor> held = anchor.lock();
  if (!held || held->service == nullptr) co_return;
  ThumbnailPreviewService& service = *held->service;
  // A picture of an earlier source must not enter the cache, whose keys are bare bucket numbers.
  if (service.activeURL_ != url) co_return;
  if (!frame) co_return;
  auto image = std::make_shared<const platform::GraphicsImage>(std::move(*frame));
  // Kept even when the request has moved on, so going back to this bucket needs no render.
  service.storeImage(bucket, image);
  if (service.lastRequestedBucket_ == bucket) service.currentPreviewImage_.set(std::move(image));
}
#pragma GCC diagnostic pop

std::optional<platform::GraphicsImage> ThumbnailPreviewService::renderThumbnail(const platform::Url& url,
                                                                                double seconds) {
  try {
    platform::MediaFrameGenerator generator;
    generator.appliesPreferredTrackTransform = true;
    generator.maximumSize = {static_cast<double>(maximumWidth), static_cast<double>(maximumHeight)};
    generator.requestedTimeToleranceBefore = frameToleranceSeconds;
    generator.requestedTimeToleranceAfter = frameToleranceSeconds;
    // Rounds to the nearest 1/600 s: 1.2345 s is 740.7 units, so 741, or 1.235 s. Zero, negative
    // and non-finite times take the start.
    const double time = std::isfinite(seconds) && seconds > 0 ? std::round(seconds * kTimeScale) / kTimeScale : 0;
    platform::MediaFrame frame = generator.image(url.path(), time);
    platform::GraphicsImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.rgba = std::move(frame.rgba);
    if (!image.isConsistent()) return std::nullopt;
    return image;
  } catch (const std::exception&) {
    // A file that cannot be read or has no video has no picture; the preview keeps what it shows.
    return std::nullopt;
  }
}

ThumbnailPreviewService::Image ThumbnailPreviewService::cachedImage(int64_t bucket) {
  const auto found =
      std::find_if(cache_.begin(), cache_.end(), [bucket](const auto& entry) { return entry.first == bucket; });
  // Null means a miss; renderBucket stores only pictures it has made, so the two cannot be
  // confused.
  if (found == cache_.end()) return nullptr;
  // Most recently used last, so that the limit drops the least recently used.
  std::rotate(found, found + 1, cache_.end());
  return cache_.back().second;
}

void ThumbnailPreviewService::storeImage(int64_t bucket, Image image) {
  // Removing the old entry first keeps one picture per bucket and stops a replacement from pushing
  // out another bucket.
  std::erase_if(cache_, [bucket](const auto& entry) { return entry.first == bucket; });
  cache_.emplace_back(bucket, std::move(image));
  // One removal is enough, as each call adds at most one entry; the front is the least recently
  // used.
  if (cache_.size() > cacheCountLimit) cache_.erase(cache_.begin());
}

}  // namespace strevio
