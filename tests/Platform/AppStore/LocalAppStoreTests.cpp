/*
 * Checks the signing and verifying of store transactions, the local store built on them, and the
 * shared store's refusal to sell. The signing tests pass transactions through sign, split and
 * verify under separate keys. The store tests buy from a small product list and verify the
 * returned JWS with the store's own public key. Purchases and updates both add to the unfinished
 * list and finish removes an entry, so the size checks depend on the calls before them.
 */
#include "Platform/AppStore/LocalAppStore.h"

#include <gtest/gtest.h>

#include "Platform/AppStore/SignedTransactionJWS.h"
#include "Platform/AppStore/UnavailableAppStore.h"

namespace platform {
namespace {

using Outcome = AppStorePurchaseResult::Outcome;

TEST(SignedTransactionJWSTests, ASignedTransactionVerifiesOnlyUnderItsKeyAndUnchanged) {
  ES256SigningKey key;
  ES256SigningKey other;
  // The first field is the largest unsigned 64-bit value, so a round trip through a signed integer
  // or a double would change it and fail the equality below.
  AppStoreTransaction transaction{
      18446744073709551615ull, 7, "p", "b", "Sandbox", Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")};
  const std::string jws = SignedTransactionJWS::sign(transaction, key);
  EXPECT_EQ(SignedTransactionJWS::verify(jws, key.publicKeyPEM()), transaction);
  EXPECT_EQ(SignedTransactionJWS::verify(jws, other.publicKeyPEM()), std::nullopt);

  const auto parts = SignedTransactionJWS::split(jws);
  ASSERT_TRUE(parts);
  // ES256 in a JWS uses two raw 32-byte numbers, hence 64 bytes, not the variable-length DER form.
  EXPECT_EQ(parts->signature.size(), 64u);
  EXPECT_EQ(parts->header, R"({"alg":"ES256","typ":"JWT"})");
  // Another payload under the same signature.
  auto changed = transaction;
  changed.productID = "q";
  const std::string forgedPayload = SignedTransactionJWS::sign(changed, key);
  // The second piece starts at its own dot, so the splice still has three parts and only the
  // signature check can reject it.
  const std::string spliced = forgedPayload.substr(0, forgedPayload.rfind('.')) + jws.substr(jws.rfind('.'));
  EXPECT_EQ(SignedTransactionJWS::verify(spliced, key.publicKeyPEM()), std::nullopt);
  // The last case lengthens an 86-character signature to 87, which decodes to 65 bytes instead of
  // 64.
  for (const std::string& bad : std::vector<std::string>{"", "a.b", "a.b.c.d", "!!.e30.AA", jws + "x"})
    EXPECT_EQ(SignedTransactionJWS::verify(bad, key.publicKeyPEM()), std::nullopt) << bad;
  EXPECT_EQ(SignedTransactionJWS::verify(jws, "not a key"), std::nullopt);
}

TEST(SignedTransactionJWSTests, Base64URLRoundTrips) {
  // Lengths 0 to 4 cover each remainder modulo 3. The explicit length keeps the zero byte, and the
  // 0xff bytes need the URL-safe alphabet.
  for (const std::string& bytes :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\xff\xfe\x00\x01", 4)})
    EXPECT_EQ(SignedTransactionJWS::decodeBase64URL(SignedTransactionJWS::base64URL(bytes)), bytes);
  // One character carries 6 bits, too few for a byte.
  EXPECT_EQ(SignedTransactionJWS::decodeBase64URL("A"), std::nullopt);
  EXPECT_EQ(SignedTransactionJWS::decodeBase64URL("AA=="), std::nullopt);
}

TEST(LocalAppStoreTests, PurchasesMintVerifiedTransactionsThatStayUnfinishedUntilFinished) {
  LocalAppStore store(std::vector<AppStoreProduct>{{"a", "$1"}, {"b", "$2"}});
  EXPECT_EQ(store.products({"b", "zzz"}), (std::vector<AppStoreProduct>{{"b", "$2"}}));
  const auto token = Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  const auto bought = store.purchase("a", token);
  ASSERT_EQ(bought.outcome, Outcome::success);
  ASSERT_TRUE(bought.verification && bought.verification->isVerified());
  const auto& transaction = *bought.verification->verifiedTransaction;
  EXPECT_EQ(transaction.productID, "a");
  EXPECT_EQ(transaction.appAccountToken, token);
  EXPECT_EQ(SignedTransactionJWS::verify(bought.verification->jwsRepresentation, store.publicKeyPEM()), transaction);
  EXPECT_EQ(store.unfinished().size(), 1u);
  store.finish(transaction.id);
  EXPECT_TRUE(store.unfinished().empty());
  EXPECT_EQ(store.finishedTransactionIds(), std::vector<uint64_t>{transaction.id});

  // The purchase still returns a verification, but one that fails.
  store.forgeNextTransaction();
  const auto forged = store.purchase("a", std::nullopt);
  ASSERT_TRUE(forged.verification);
  EXPECT_FALSE(forged.verification->isVerified());

  store.setNextPurchaseOutcome(Outcome::pending);
  EXPECT_EQ(store.purchase("a", std::nullopt).outcome, Outcome::pending);
  store.failNext(LocalAppStore::Operation::sync, "offline");
  EXPECT_THROW(store.sync(), AppStoreError);
  EXPECT_NO_THROW(store.sync());
  EXPECT_THROW(store.purchase("nope", std::nullopt), AppStoreError);
}

TEST(LocalAppStoreTests, UpdatesReachLiveSubscribersOnly) {
  LocalAppStore store(std::vector<AppStoreProduct>{{"a", "$1"}});
  int seen = 0;
  auto subscription = store.observeUpdates([&](const AppStoreVerificationResult& result) {
    EXPECT_TRUE(result.isVerified());
    ++seen;
  });
  store.deliverUpdate("a", std::nullopt);
  subscription.reset();
  store.deliverUpdate("a", std::nullopt);
  EXPECT_EQ(seen, 1);
  // The second update had no subscriber, yet it still waits as unfinished.
  EXPECT_EQ(store.unfinished().size(), 2u);
}

TEST(UnavailableAppStoreTests, ReportsPurchasesUnavailable) {
  auto store = AppStore::shared();
  EXPECT_TRUE(store->products({"a"}).empty());
  EXPECT_TRUE(store->unfinished().empty());
  try {
    store->purchase("a", std::nullopt);
    // Reached only if purchase returns instead of throwing.
    ADD_FAILURE();
  } catch (const AppStoreError& error) {
    EXPECT_EQ(error.localizedDescription(), UnavailableAppStore::unavailableText);
  }
  EXPECT_THROW(store->sync(), AppStoreError);
}

}  // namespace
}  // namespace platform
