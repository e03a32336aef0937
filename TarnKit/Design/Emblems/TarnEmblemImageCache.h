#pragma once
// A thread-safe cache of emblem images by key with a count limit: storing beyond the limit drops
// the entry used least recently. Any thread may use it.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "TarnKit/Design/Emblems/TarnEmblemImage.h"

namespace tarn {

class TarnEmblemImageCache {
 public:
  explicit TarnEmblemImageCache(std::size_t countLimit);

  std::shared_ptr<const TarnEmblemImage> find(const std::string& key);
  void store(const std::string& key, std::shared_ptr<const TarnEmblemImage> image);
  void removeAll();
  std::size_t count() const;
  std::size_t countLimit() const { return countLimit_; }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<const TarnEmblemImage>>;

  std::size_t countLimit_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace tarn
