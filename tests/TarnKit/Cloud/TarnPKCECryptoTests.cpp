/*
 * Checks random strings, the SHA-256 challenge and the URL-safe Base64 encoder by length,
 * alphabet, uniqueness and known values.
 */
#include "TarnKit/Cloud/TarnPKCECrypto.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace tarn {
namespace {

// Padding with '=' is refused as well. An empty text passes, so the lengths are checked
// separately.
bool isBase64URL(const std::string& text) {
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

TEST(TarnPKCECryptoTests, TheVerifierChallengeAndStateHaveTheirLengthsAndAlphabet) {
  const std::string verifier = TarnPKCECrypto::randomBase64URL(32);
  const std::string state = TarnPKCECrypto::randomBase64URL(16);
  const std::string challenge = TarnPKCECrypto::sha256Base64URL(verifier);
  // Without padding, 32 bytes need 43 characters and 16 bytes need 22. The challenge encodes a
  // 32-byte digest, hence 43 again.
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(state.size(), 22u);
  EXPECT_EQ(challenge.size(), 43u);
  for (const auto& text : {verifier, state, challenge}) EXPECT_TRUE(isBase64URL(text)) << text;
}

TEST(TarnPKCECryptoTests, RandomValuesDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(TarnPKCECrypto::randomBase64URL(16));
  // The set drops duplicates, so a single repeat would leave 199.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(TarnPKCECryptoTests, KnownDigestsAndEncodings) {
  // The S256 example of RFC 7636, appendix B.
  EXPECT_EQ(TarnPKCECrypto::sha256Base64URL("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // The rows cover one, two and three bytes in the last group, and the values 62 and 63 that
  // become '-' and '_'.
  const struct {
    std::string bytes;
    std::string expected;
  } rows[] = {
      {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}, {"\xff\xfe\xfd", "__79"},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnPKCECrypto::base64URL(row.bytes), row.expected);
}

}  // namespace
}  // namespace tarn
