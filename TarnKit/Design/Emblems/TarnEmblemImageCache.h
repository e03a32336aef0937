#pragma once
// A thread-safe cache of emblem images by key with a count limit and a limit on the bytes their bitmaps
// take: storing beyond either drops the entries used least recently, and an image larger than the byte limit
// on its own is not kept. Any thread may use it.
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
  // A limit of 0 bounds nothing.
  explicit TarnEmblemImageCache(std::size_t countLimit, std::size_t byteLimit = 0);

  std::shared_ptr<const TarnEmblemImage> find(const std::string& key);
  void store(const std::string& key, std::shared_ptr<const TarnEmblemImage> image);
  void removeAll();
  std::size_t count() const;
  std::size_t countLimit() const { return countLimit_; }
  std::size_t byteLimit() const { return byteLimit_; }
  // The bytes the kept images' bitmaps take.
  std::size_t bytes() const;
  static std::size_t bytesOf(const TarnEmblemImage& image);

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const TarnEmblemImage> image;
    std::size_t bytes;
  };
  void remove(std::list<Entry>::iterator entry);

  std::size_t countLimit_;
  std::size_t byteLimit_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::size_t bytes_ = 0;
};

}  // namespace tarn
