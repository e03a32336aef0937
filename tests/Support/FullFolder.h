#pragma once
// A folder on a file system that is full: a small tmpfs mounted in a mount namespace of one thread
// of its own, so that nothing outside that thread (and the processes it starts) ever sees it. The
// body runs on that thread with the folder's path; what is already in the folder when it is called
// (written by `prepare`) stays readable, and every further write fails with "No space left on
// device". Returns the reason when this machine cannot make one (no privilege to mount), else
// nullopt after the body ran.
#include <functional>
#include <optional>
#include <string>

namespace strevio::test {

std::optional<std::string> runInFullFolder(const std::function<void(const std::string& folder)>& prepare,
                                           const std::function<void(const std::string& folder)>& body);

}  // namespace strevio::test
