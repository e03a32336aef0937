/*
 * Builds the records that library tests store and compare, filling the fields a test doesn't care
 * about with constants. A small number stands for each identifier, so equal numbers give equal
 * identifiers, even across different kinds of record.
 */
#pragma once
// Small library records with fixed identifiers and dates, so that documents are byte-for-byte repeatable.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/MediaBookmark.h"
#include "StrevioCore/Models/MediaNote.h"
#include "StrevioCore/Models/StrevioMediaItem.h"
#include "StrevioCore/Models/TVChannel.h"

namespace strevio::test {

// 2024-05-01T12:00:00Z
inline const platform::Date kFixedDate(1714564800);

// Writes n big-endian into the last eight bytes and a fixed marker into the first. For n = 258,
// byte 14 is 1 and byte 15 is 2.
inline platform::Uuid fixedUuid(uint64_t n) {
  std::array<uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) bytes[15 - i] = static_cast<uint8_t>(n >> (8 * i));
  bytes[0] = 0xAB;
  return platform::Uuid::fromBytes(bytes);
}

inline platform::Url fileURL(const std::string& path) { return platform::Url::fileURL(path); }

// An empty title means no title, so a stored empty string can't be built here.
inline StrevioMediaItem mediaItem(uint64_t n, const platform::Url& url, const std::string& title = "",
                                  double duration = 0, double position = 0) {
  return StrevioMediaItem(fixedUuid(n), title.empty() ? std::nullopt : std::optional<std::string>(title), url,
                          std::nullopt, duration, position, kFixedDate);
}

inline MediaBookmark bookmarkAt(uint64_t n, double seconds, const std::string& label = "mark") {
  return MediaBookmark(fixedUuid(n), seconds, label, kFixedDate);
}

// Both dates of the note get the same value.
inline MediaNote noteAt(uint64_t n, std::optional<double> seconds, const std::string& text,
                        platform::Date createdAt = kFixedDate) {
  return MediaNote(fixedUuid(n), seconds, std::nullopt, text, MediaNoteTag::general, createdAt, createdAt);
}

inline TVChannel channel(uint64_t n, int64_t number, const std::string& name) {
  return TVChannel(fixedUuid(n), number, name, "science", std::nullopt, std::nullopt, {}, 0, std::nullopt, 0, {});
}

}  // namespace strevio::test
