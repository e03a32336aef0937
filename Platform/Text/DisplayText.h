#pragma once
// Untrusted text (file names, playlist titles, codes read from media) made safe to show: valid UTF-8 for
// JSON, and free of terminal controls for a terminal, where an ESC sequence could clear the screen, set
// the window title or write the clipboard, and a line break could forge a line of a report.
#include <string>
#include <string_view>

namespace platform::DisplayText {

// Valid UTF-8 as it is; every ill-formed sequence becomes U+FFFD. JSON text must be UTF-8, and a name
// that is not (a Latin-1 name from an old disk) still shows, only with its bad bytes replaced.
std::string forJson(std::string_view bytes);
// The same, keeping the text's own buffer when it is valid already (the common case).
std::string forJson(std::string&& bytes);

// C0 controls except tab, DEL and C1 controls become U+FFFD. Bytes that are not UTF-8 are kept as they
// are (a Latin-1 terminal shows a Latin-1 name rightly), except 0x80-0x9F, which such a terminal takes
// as C1 controls.
std::string forTerminal(std::string_view bytes);

// A four-character code shows printable ASCII only: every other character (tab included) becomes U+FFFD.
std::string fourCharacterCode(std::string_view code);

}  // namespace platform::DisplayText
