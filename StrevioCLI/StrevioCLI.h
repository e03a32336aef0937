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

#include <cstdio>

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

// The payload as one compact JSON line, line break included. A payload that cannot be encoded is
// reported through emitError ("Could not encode the result as JSON.", exit code 1).
std::string jsonLine(const nlohmann::json& payload);
// Writes jsonLine(payload) on standard output.
void printJSON(const nlohmann::json& payload);
// Text mode shows the message on standard error, its terminal controls replaced (see
// platform::DisplayText::forTerminal); JSON mode writes an error object on standard output.
[[noreturn]] void emitError(const std::string& message, bool jsonMode, int32_t exitCode);

// Every command writes through this, so that a failed write is noticed: the first failure's cause is
// kept for finishOutput.
void writeOut(std::FILE* stream, std::string_view text);
// Flushes standard output and standard error. When a write or flush of either failed, tells standard
// error ("Error: Could not write the result: No space left on device") and returns 1 in place of a
// success; a failing exit code is kept. Returns exitCode otherwise.
int32_t finishOutput(int32_t exitCode);
// Ends the process at once with finishOutput(code): no queued work or static destructor runs after.
[[noreturn]] void exitProcess(int32_t code);

// (version, build) from the Info.plist of the bundle around the program.
std::pair<std::string, std::string> resolvedAppVersion(const std::string& programPath);

// The command line's path rule: "~" expanded, made absolute, standardized.
std::string resolvePathArgument(std::string_view argument);

extern const char* const usageText;

}  // namespace strevio::StrevioCLI
