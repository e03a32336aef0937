#include "Platform/Workspace/Workspace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A stand-in opener on PATH that writes its argument to a file.
class FakeOpener {
 public:
  FakeOpener() : path_("PATH", folder_.path() + ":/usr/bin:/bin") {
    const std::string script = "#!/bin/sh\nprintf '%s' \"$1\" > '" + folder_.file("opened.tmp") + "'\nmv '" +
                               folder_.file("opened.tmp") + "' '" + folder_.file("opened") + "'\n";
    ::chmod(folder_.write("xdg-open", script).c_str(), 0755);
  }
  // What the opener received; waits for it to run (it is started without waiting).
  std::optional<std::string> received() const {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string text = strevio::test::readFileOrEmpty(folder_.file("opened"));
      if (!text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  bool ran() const { return ::access(folder_.file("opened").c_str(), F_OK) == 0; }

 private:
  strevio::test::TemporaryDirectory folder_;
  ScopedVariable path_;
};

TEST(WorkspaceTests, AGraphicalSessionNeedsADisplay) {
  const struct {
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    bool expected;
  } rows[] = {
      {std::nullopt, std::nullopt, false}, {"", "", false},         {":0", std::nullopt, true},
      {std::nullopt, "wayland-0", true},   {"", "wayland-0", true},
  };
  for (const auto& row : rows) {
    const ScopedVariable display("DISPLAY", row.display);
    const ScopedVariable wayland("WAYLAND_DISPLAY", row.wayland);
    EXPECT_EQ(Workspace::hasGraphicalSession(), row.expected);
  }
}

TEST(WorkspaceTests, OpensWithTheDesktopsOpenerWhenADisplayIsPresent) {
  const FakeOpener opener;
  const ScopedVariable display("DISPLAY", ":0");
  const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
  EXPECT_TRUE(Workspace::open("/srv/logs folder"));
  EXPECT_EQ(opener.received(), "/srv/logs folder");
}

TEST(WorkspaceTests, StartsNothingWithoutADisplayOrForAnOptionLikeTarget) {
  const FakeOpener opener;
  {
    const ScopedVariable display("DISPLAY", std::nullopt);
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_FALSE(Workspace::open("/srv/logs"));
  }
  const ScopedVariable display("DISPLAY", ":0");
  EXPECT_FALSE(Workspace::open("--help"));
  EXPECT_FALSE(Workspace::open(""));
  EXPECT_FALSE(opener.ran());
}

TEST(WorkspaceTests, AMissingOpenerIsNoError) {
  const ScopedVariable path("PATH", "/nonexistent");
  const ScopedVariable display("DISPLAY", ":0");
  EXPECT_FALSE(Workspace::open("/srv/logs"));
}

}  // namespace
}  // namespace platform
