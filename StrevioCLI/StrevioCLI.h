#pragma once
// The `strevio` command-line tool: reading the command line, choosing one command, and the shared
// output routines. Command handlers live in their own files and use only these routines.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio.hpp>
#include <nlohmann/json.hpp>

namespace strevio::StrevioCLI {

// The process arguments without the program name, and the program path as given (argv[0]).
struct Invocation {
  std::vector<std::string> arguments;
  std::string programPath;
};

// Runs exactly one command; returning means success (exit code 0). Failing commands end the process.
asio::awaitable<void> main(Invocation invocation);

std::vector<std::string> collectPositionals(const std::vector<std::string>& words,
                                            const std::set<std::string>& flagsWithValues);
std::optional<std::string> optionValue(std::string_view name, const std::vector<std::string>& words);
// A number option's word: the whole word must be a finite number in the C locale.
std::optional<double> numberValue(std::string_view word);

// Writes the payload as one compact JSON line on standard output. A payload that cannot be encoded is
// reported through emitError ("Could not encode the result as JSON.", exit code 1).
void printJSON(const nlohmann::json& payload);
[[noreturn]] void emitError(const std::string& message, bool jsonMode, int32_t exitCode);

// (version, build) from the Info.plist of the bundle around the program.
std::pair<std::string, std::string> resolvedAppVersion(const std::string& programPath);

// The command line's path rule: "~" expanded, made absolute, standardized.
std::string resolvePathArgument(std::string_view argument);

extern const char* const usageText;

}  // namespace strevio::StrevioCLI
