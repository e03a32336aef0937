// GTK is linked only by programs that open windows: the command-line tool, which opens none, never loads it.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

TEST(ShellGtkLinkage, TheCommandLineToolDoesNotNeedGtk) {
  strevio::test::expectDoesNotNeed(strevio::test::strevioBinary(), "libgtk-4");
}

TEST(ShellGtkLinkage, TheDesktopTestsDoNeedIt) {
  strevio::test::expectNeeds(std::filesystem::read_symlink("/proc/self/exe").string(), "libgtk-4");
}

}  // namespace
}  // namespace platform
