#include <cstdio>
#include <string>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "StrevioCLI/StrevioCLI.h"

int main(int argc, char** argv) {
  // One command at a time: the probe and the doctor run one worker task, so two threads serve them.
  platform::WorkerPool::setThreadCountBeforeFirstUse(2);
  strevio::StrevioCLI::Invocation invocation;
  if (argc > 0 && argv[0]) invocation.programPath = argv[0];
  for (int i = 1; i < argc; ++i) invocation.arguments.emplace_back(argv[i]);
  platform::MainQueue::runUntilComplete(strevio::StrevioCLI::main(std::move(invocation)));
  return strevio::StrevioCLI::finishOutput(0);
}
