#pragma once
// Random (version 4) UUIDs. Written as 36 upper-case characters, read in either case.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Uuid {
 public:
  Uuid();  // a new random UUID
  static Uuid fromBytes(const std::array<uint8_t, 16>& bytes);
  static std::optional<Uuid> parse(std::string_view text);

  std::string uuidString() const;  // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  struct Uninitialized {};
  explicit Uuid(Uninitialized) {}
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace platform

template <>
struct std::hash<platform::Uuid> {
  std::size_t operator()(const platform::Uuid& u) const noexcept;
};
