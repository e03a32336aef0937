#pragma once
// FFmpeg's names of the transfer characteristics (ISO/IEC 23091-2 codes), as the media module reports them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::MediaTransferNames {

// nullopt for reserved, unspecified and unknown codes.
std::optional<std::string_view> nameOf(uint32_t transferCharacteristics);

}  // namespace platform::MediaTransferNames
