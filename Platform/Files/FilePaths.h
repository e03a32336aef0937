#pragma once
// Path texts: tilde expansion, making absolute, standardizing ("." and ".." removed lexically,
// symbolic links not resolved), and the XDG folders of the per-user files.
#include <optional>
#include <string>
#include <string_view>

namespace platform::FilePaths {

// $HOME, else the password database entry of the current user.
std::string homeDirectory();
// "~" and "~/x" to the home folder, "~user" and "~user/x" to that user's home; unknown users unchanged.
std::string expandTilde(std::string_view path);
std::string currentDirectory();
// Relative paths are joined to the current working folder.
std::string makeAbsolute(std::string_view path);
// Lexical: repeated "/" collapsed, "." removed, ".." removes the component before it (never above "/"),
// a trailing "/" dropped (except for "/" itself). Relative paths stay relative.
std::string standardize(std::string_view path);
// The command line's rule for every path argument: expand the tilde, make absolute, standardize.
std::string resolveCommandLinePath(std::string_view argument);
// Symbolic links resolved (realpath); nullopt when the path does not exist.
std::optional<std::string> resolvingSymlinks(std::string_view path);

std::string lastComponent(std::string_view path);
std::string deletingLastComponent(std::string_view path);
// Extension of the last component without the dot; "" when none (a leading dot alone is no extension).
std::string extension(std::string_view path);
std::string deletingExtension(std::string_view path);
std::string appending(std::string_view path, std::string_view component);

// $XDG_DATA_HOME when absolute, else ~/.local/share ("Application Support").
std::string dataHome();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string configHome();
// $TMPDIR when absolute, else /tmp.
std::string temporaryDirectory();

}  // namespace platform::FilePaths
