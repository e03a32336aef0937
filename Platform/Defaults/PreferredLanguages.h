#pragma once
// The user's preferred interface languages as the system reports them, most preferred first, as
// language tags ("de-DE", "en").
//
// On Linux they come from LANGUAGE (a colon-separated list), followed by the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty. Each entry loses its codeset (".UTF-8") and modifier
// ("@euro"), "_" becomes "-", and "C" and "POSIX" stand for no language. Tests may install a source of
// their own.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::PreferredLanguages {

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The rule above over any environment.
std::vector<std::string> fromEnvironment(const EnvironmentLookup& lookup);

// The installed source, else the process environment.
std::vector<std::string> system();

// Replaces the source of system() (tests); an empty function restores the process environment.
void replaceSource(std::function<std::vector<std::string>()> source);

}  // namespace platform::PreferredLanguages
