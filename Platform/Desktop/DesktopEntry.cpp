#include "Platform/Desktop/DesktopEntry.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace platform::DesktopEntry {
namespace {

bool hasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// A string value of an entry: the backslash is the one character the format escapes.
std::string escapedEntryString(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else
      out.push_back(c);
  }
  return out;
}

// One argument of an Exec value, quoted only when it holds a character the format reserves: tools that
// read the program as the value's first word (xdg-mime) do not undo the quotes. The quoting rule
// escapes '"', '`', '$' and '\' with a backslash, and the string rule then doubles every backslash.
std::string execArgument(std::string_view argument) {
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  if (!argument.empty() && argument.find_first_of(reserved) == std::string_view::npos) return std::string(argument);
  std::string out = "\"";
  for (char c : argument) {
    switch (c) {
      case '\\':
        out += "\\\\\\\\";
        break;
      case '"':
      case '`':
      case '$':
        out += "\\\\";
        out.push_back(c);
        break;
      default:
        out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::optional<std::string> text(const std::string& name, const std::string& executablePath, bool takesFiles) {
  if (hasControlCharacters(name) || hasControlCharacters(executablePath)) return std::nullopt;
  if (executablePath.find('%') != std::string::npos) return std::nullopt;
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) ||
      !g_utf8_validate(executablePath.data(), static_cast<gssize>(executablePath.size()), nullptr)) {
    return std::nullopt;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         escapedEntryString(name) +
         "\n"
         "Exec=" +
         execArgument(executablePath) + (takesFiles ? " %F" : "") +
         "\n"
         "Terminal=false\n";
}

bool isUsableIdentifier(const std::string& identifier) {
  if (identifier.empty() || identifier.front() == '.' || identifier.front() == '-') return false;
  return std::all_of(identifier.begin(), identifier.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

bool isHidden(const std::string& path) {
  std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> keys(g_key_file_new(), &g_key_file_free);
  if (!g_key_file_load_from_file(keys.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return false;
  return g_key_file_get_boolean(keys.get(), "Desktop Entry", "Hidden", nullptr) == TRUE;
}

}  // namespace platform::DesktopEntry
