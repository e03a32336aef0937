#include "TarnKit/Design/Emblems/TarnEmblemImageCache.h"

namespace tarn {

TarnEmblemImageCache::TarnEmblemImageCache(std::size_t countLimit) : countLimit_(countLimit) {}

std::shared_ptr<const TarnEmblemImage> TarnEmblemImageCache::find(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second;
}

void TarnEmblemImageCache::store(const std::string& key, std::shared_ptr<const TarnEmblemImage> image) {
  std::lock_guard lock(mutex_);
  if (auto found = index_.find(key); found != index_.end()) {
    found->second->second = std::move(image);
    entries_.splice(entries_.begin(), entries_, found->second);
    return;
  }
  entries_.emplace_front(key, std::move(image));
  index_.emplace(key, entries_.begin());
  while (countLimit_ > 0 && entries_.size() > countLimit_) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
}

void TarnEmblemImageCache::removeAll() {
  std::lock_guard lock(mutex_);
  index_.clear();
  entries_.clear();
}

std::size_t TarnEmblemImageCache::count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace tarn
