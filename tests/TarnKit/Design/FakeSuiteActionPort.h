/*
 * Answers every query from public sets and flags that the test fills in, and logs requests in
 * private lists whose accessors return copies. One mutex covers the methods, but a test writes the
 * public fields directly, without it, so they belong before the code under test starts a worker. A
 * launch or an open does not change the sets: an app counts as running only once the test puts it
 * in running.
 */
#pragma once
// A suite action port for view tests: which siblings have a tool, are installed or run is set by the
// test; every launch, open, command, envelope and notification asked for is recorded. execute() runs on
// a worker thread, so the record is guarded.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarnKit/Design/TarnSuiteActionPort.h"

namespace tarn::test {

class FakeSuiteActionPort final : public TarnSuiteActionPort {
 public:
  struct Execution {
    TarnSuiteCommandKind kind;
    TarnSuiteApp from, to;
    std::optional<int32_t> targetPID;
    std::optional<std::string> targetName, payload;
    bool launchIfNeeded, bringToFront;
    std::vector<std::string> extraDirectories;
    double timeoutSeconds;
  };
  struct Open {
    std::string path;
    bool activates;
    // Lets a test compare opens() with a whole expected list; Execution has no such operator, so
    // its fields are compared one by one.
    friend bool operator==(const Open&, const Open&) = default;
  };

  std::set<TarnSuiteApp> withCLI, installed, running;
  TarnSuiteCommandResult result;
  bool enqueueSucceeds = true;
  // Installed, but the copy is gone by the time it is to be opened.
  bool installedPathMissing = false;

  // Shares probes_ with isInstalled(), so one call to each makes availabilityProbes() 2;
  // installedPath() is not counted.
  bool isCLIAvailable(TarnSuiteApp app) const override {
    std::lock_guard lock(mutex_);
    ++probes_;
    return withCLI.count(app) > 0;
  }
  bool isInstalled(TarnSuiteApp app) const override {
    std::lock_guard lock(mutex_);
    ++probes_;
    return installed.count(app) > 0;
  }
  bool isRunning(TarnSuiteApp app) const override {
    std::lock_guard lock(mutex_);
    ++runningProbes_;
    return running.count(app) > 0;
  }
  std::optional<std::string> installedPath(TarnSuiteApp app) const override {
    std::lock_guard lock(mutex_);
    // With installedPathMissing set, isInstalled() still says true while this gives nullopt, which
    // stages an app that vanishes between the two calls.
    if (installedPathMissing || installed.count(app) == 0) return std::nullopt;
    return "/Applications/" + std::string(TarnSuiteApps::rawValue(app)) + ".app";
  }
  bool launch(TarnSuiteApp app) override {
    std::lock_guard lock(mutex_);
    // Recorded before the outcome is known, so launches() also holds the attempts that return
    // false.
    launches_.push_back(app);
    return running.count(app) > 0 || installed.count(app) > 0;
  }
  bool openApplication(const std::string& bundlePath, bool activates) override {
    std::lock_guard lock(mutex_);
    opens_.push_back({bundlePath, activates});
    return true;
  }
  TarnSuiteCommandResult execute(TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to,
                                 std::optional<int32_t> targetPID, std::optional<std::string> targetName,
                                 std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront,
                                 const std::vector<std::string>& extraDirectories, double timeoutSeconds) override {
    std::lock_guard lock(mutex_);
    // The two optional strings arrive by value and can be moved into the record; extraDirectories
    // is a const reference and is copied.
    executions_.push_back({kind, from, to, targetPID, std::move(targetName), std::move(payload), launchIfNeeded,
                           bringToFront, extraDirectories, timeoutSeconds});
    return result;
  }
  bool enqueue(const TarnSuiteCommandEnvelope& envelope) override {
    std::lock_guard lock(mutex_);
    // A refused envelope is not recorded, so envelopes() holds just the accepted ones.
    if (!enqueueSucceeds) return false;
    envelopes_.push_back(envelope);
    return true;
  }
  void postCommandNotification(TarnSuiteApp app) override {
    std::lock_guard lock(mutex_);
    notifications_.push_back(app);
  }

  std::vector<TarnSuiteApp> launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
  }
  std::vector<Open> opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
  }
  std::vector<Execution> executions() const {
    std::lock_guard lock(mutex_);
    return executions_;
  }
  std::vector<TarnSuiteCommandEnvelope> envelopes() const {
    std::lock_guard lock(mutex_);
    return envelopes_;
  }
  std::vector<TarnSuiteApp> notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
  }
  int availabilityProbes() const {
    std::lock_guard lock(mutex_);
    return probes_;
  }
  int runningProbes() const {
    std::lock_guard lock(mutex_);
    return runningProbes_;
  }

 private:
  // Mutable, like the two counters, because the const queries lock and count too.
  mutable std::mutex mutex_;
  mutable int probes_ = 0;
  mutable int runningProbes_ = 0;
  std::vector<TarnSuiteApp> launches_;
  std::vector<Open> opens_;
  std::vector<Execution> executions_;
  std::vector<TarnSuiteCommandEnvelope> envelopes_;
  std::vector<TarnSuiteApp> notifications_;
};

}  // namespace tarn::test
