#pragma once
// Pieces of JSON text written straight into a buffer, with the same rules as JsonWriter, for results
// too large to build as one value first (a playlist of a hundred thousand channels).
#include <string>
#include <string_view>

namespace platform::JsonStreamWriter {

// The text as a JSON string: quotes, backslashes and "/" escaped, control characters as \n, \t, ... or
// \u00XX, non-ASCII as raw UTF-8. Throws JsonEncodingError when the text is not valid UTF-8, leaving
// `out` as it was.
void appendString(std::string& out, std::string_view text);

}  // namespace platform::JsonStreamWriter
