// libsecret is linked only where the keychain is used: the command-line tool keeps no secrets and never loads it.
#include <gtest/gtest.h>

#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

TEST(SecurityLinkage, TheCommandLineToolDoesNotNeedLibsecret) {
  strevio::test::expectDoesNotNeed(strevio::test::strevioBinary(), "libsecret");
}

}  // namespace
}  // namespace platform
