/*
 * Keeps images in a list ordered by use, with an index from key to list position and a running
 * byte total. Lookups move an entry to the front, and storing drops entries from the back. List,
 * index and total must change together under the mutex.
 */
#include "TarnKit/Design/Emblems/TarnEmblemImageCache.h"

namespace tarn {

TarnEmblemImageCache::TarnEmblemImageCache(std::size_t countLimit, std::size_t byteLimit)
    : countLimit_(countLimit), byteLimit_(byteLimit) {}

std::size_t TarnEmblemImageCache::bytesOf(const TarnEmblemImage& image) {
  std::size_t bytes = 0;
  for (const auto& bitmap : image.representations)
    if (bitmap) bytes += bitmap->pixels.rgba.size();
  return bytes;
}

std::shared_ptr<const TarnEmblemImage> TarnEmblemImageCache::find(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  // Splicing relinks the node without copying, so the iterator held in the index stays valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->image;
}

// The caller must hold the mutex. The index goes first because the key it needs lives in the
// entry.
void TarnEmblemImageCache::remove(std::list<Entry>::iterator entry) {
  bytes_ -= entry->bytes;
  index_.erase(entry->key);
  entries_.erase(entry);
}

void TarnEmblemImageCache::store(const std::string& key, std::shared_ptr<const TarnEmblemImage> image) {
  std::lock_guard lock(mutex_);
  // Happens before the size check, so an oversized replacement still drops the old image.
  if (auto found = index_.find(key); found != index_.end()) remove(found->second);
  const std::size_t bytes = image ? bytesOf(*image) : 0;
  // Kept, it would push out everything else and still be over the limit: the caller holds it anyway.
  if (byteLimit_ > 0 && bytes > byteLimit_) return;
  entries_.push_front({key, std::move(image), bytes});
  index_.emplace(key, entries_.begin());
  bytes_ += bytes;
  while ((countLimit_ > 0 && entries_.size() > countLimit_) || (byteLimit_ > 0 && bytes_ > byteLimit_))
    remove(std::prev(entries_.end()));
}

void TarnEmblemImageCache::removeAll() {
  std::lock_guard lock(mutex_);
  index_.clear();
  entries_.clear();
  bytes_ = 0;
}

std::size_t TarnEmblemImageCache::count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t TarnEmblemImageCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace tarn
