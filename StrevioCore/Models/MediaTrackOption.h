#pragma once
// One selectable embedded audio or subtitle track of the loaded media, as the playback controller lists it.
// Never persisted; values are kept as given.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace strevio {

class MediaTrackOption {
 public:
  MediaTrackOption(std::string id, int64_t index, std::string displayName, std::optional<std::string> languageCode,
                   bool isSelected);

  // Derived by the playback controller from the track's kind and position.
  const std::string& id() const { return id_; }
  // Position among the media's options of the same kind.
  int64_t index() const { return index_; }
  const std::string& displayName() const { return displayName_; }
  // Absent when unknown.
  const std::optional<std::string>& languageCode() const { return languageCode_; }
  bool isSelected() const { return isSelected_; }

  friend bool operator==(const MediaTrackOption&, const MediaTrackOption&) = default;

 private:
  std::string id_;
  int64_t index_;
  std::string displayName_;
  std::optional<std::string> languageCode_;
  bool isSelected_;
};

}  // namespace strevio

template <>
struct std::hash<strevio::MediaTrackOption> {
  std::size_t operator()(const strevio::MediaTrackOption& option) const noexcept;
};
