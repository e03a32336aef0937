/*
 * Keeps bytes by type and one optional image behind a single mutex, and returns copies. setData()
 * and setImage() leave the other contents in place, while setString() replaces everything with one
 * plain-text entry.
 */
#include "Platform/Pasteboard/InMemoryPasteboard.h"

namespace platform {

std::optional<std::string> InMemoryPasteboard::data(std::string_view type) const {
  std::lock_guard lock(mutex_);
  const auto found = data_.find(type);
  if (found == data_.end()) return std::nullopt;
  return found->second;
}

std::optional<GraphicsImage> InMemoryPasteboard::image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

void InMemoryPasteboard::setData(std::string_view type, std::string bytes) {
  std::lock_guard lock(mutex_);
  data_.insert_or_assign(std::string(type), std::move(bytes));
}

void InMemoryPasteboard::setImage(GraphicsImage image) {
  std::lock_guard lock(mutex_);
  image_ = std::move(image);
}

void InMemoryPasteboard::clearContents() {
  std::lock_guard lock(mutex_);
  data_.clear();
  image_.reset();
}

bool InMemoryPasteboard::setString(std::string_view text) {
  std::lock_guard lock(mutex_);
  // Cleared here because clearContents() would lock mutex_ again; one lock also hides the empty
  // state from other threads.
  data_.clear();
  image_.reset();
  data_.insert_or_assign(std::string(plainTextType), std::string(text));
  return true;
}

}  // namespace platform
