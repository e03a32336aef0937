// libmpv is linked only where something plays: the command-line tool, which plays nothing, never loads it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

TEST(PlayerLinkage, TheCommandLineToolDoesNotNeedLibmpv) {
  strevio::test::expectDoesNotNeed(strevio::test::strevioBinary(), "libmpv");
}

}  // namespace
}  // namespace platform
