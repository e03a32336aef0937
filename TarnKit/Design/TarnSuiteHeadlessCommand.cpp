/*
 * Runs one suite command without blocking the main queue: start() spawns run() as a task, and
 * run() awaits the port's blocking execute() on a worker before it calls the completion.
 */
#include "TarnKit/Design/TarnSuiteHeadlessCommand.h"

#include "Platform/Concurrency/MainQueue.h"

namespace tarn {

namespace {

// The parameters are taken by value so that they live in the coroutine frame; start() has long
// returned when the worker finishes.
asio::awaitable<void> run(std::shared_ptr<TarnSuiteActionPort> port, TarnSuiteCommandKind kind, TarnSuiteApp from,
                          TarnSuiteApp to, std::function<void(const TarnSuiteCommandResult&)> completion) {
  // The closure shares ownership of the port, which keeps it alive for the whole of execute().
  auto work = [port, kind, from, to] {
    return port->execute(kind, from, to, std::nullopt, std::nullopt, std::nullopt, false, false, {},
                         TarnSuiteHeadlessCommand::timeoutSeconds);
  };
  TarnSuiteCommandResult result;
  try {
    result = co_await platform::runOnWorker(std::move(work));
  } catch (const std::exception&) {
    // The bus reports its failures as results; a port that throws is reported as a failure without text.
    result = TarnSuiteCommandResult{};
  }
  if (completion) completion(result);
}

}  // namespace

platform::MainTask TarnSuiteHeadlessCommand::start(std::shared_ptr<TarnSuiteActionPort> port, TarnSuiteCommandKind kind,
                                                   TarnSuiteApp from, TarnSuiteApp to,
                                                   std::function<void(const TarnSuiteCommandResult&)> completion) {
  return platform::MainTask::spawn(run(std::move(port), kind, from, to, std::move(completion)));
}

}  // namespace tarn
