#pragma once
// The four kinds of release step. Coded as the raw value.
#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarn {

enum class TarnVersionBumpKind {
  build,  // a new build of the same version
  patch,
  minor,
  major,
};

inline constexpr std::array<TarnVersionBumpKind, 4> allTarnVersionBumpKinds = {
    TarnVersionBumpKind::build, TarnVersionBumpKind::patch, TarnVersionBumpKind::minor, TarnVersionBumpKind::major};

std::string_view rawValue(TarnVersionBumpKind kind);
// Exact and case-sensitive.
std::optional<TarnVersionBumpKind> tarnVersionBumpKind(std::string_view rawValue);

nlohmann::json toJson(TarnVersionBumpKind kind);
// Throws platform::JsonDecodingError unless the value is one of the four raw values.
TarnVersionBumpKind tarnVersionBumpKindFromJson(const nlohmann::json& value);

}  // namespace tarn
