#pragma once
// Reading addresses the way people write them in lists and commands: "http://host/My Channel.ts".
// A text that is already a valid URL reference is taken as it is; otherwise the characters that may not
// appear in a URL (blanks, controls, non-ASCII, "\"<>\\^`{|}", brackets outside the host, a "%" that
// starts no escape, a second "#") are percent-encoded and the result is read strictly. Nothing else is
// changed, so a text that is malformed in any other way is still no URL.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Url/Url.h"

namespace platform::LenientUrl {

std::optional<Url> parse(std::string_view text);
// The reference resolved against an absolute base (RFC 3986 section 5), after the same encoding.
std::optional<Url> parse(std::string_view reference, const Url& base);

// The text with the characters above percent-encoded; unchanged when there are none.
std::string encodingInvalidCharacters(std::string_view text);

}  // namespace platform::LenientUrl
