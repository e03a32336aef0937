/*
 * Checks the credit purchase records and the manager call that redeems a purchase. The records are
 * tested by themselves first: the built-in pack catalogue, the request and reply codecs, the
 * derived account token and the stored receipt, largely by encoding to JSON and decoding back. The
 * redeem tests then join them: a fixture points a manager at a fake gateway, the test scripts an
 * answer, sends a request record, and compares both what reached the gateway and what came back.
 * An answer has to be scripted before the call that is meant to receive it.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/Cloud/TarnAppleCreditPack.h"
#include "TarnKit/Cloud/TarnApplePurchaseVerificationRequest.h"
#include "TarnKit/Cloud/TarnApplePurchaseVerificationResponse.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnPendingAppleCreditReceipt.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::FakeHttpAnswer;
using strevio::test::FakeHttpServer;

// Dereferences the parse result without a check, so the text passed in must be valid JSON.
nlohmann::json json(const std::string& text) { return *platform::JsonReader::parse(text); }

TEST(TarnAppleCreditPackTests, TheDefaultCatalogHoldsFourPacksInOrderWithTwoBadges) {
  const auto& catalog = TarnAppleCreditPack::defaultCatalog();
  ASSERT_EQ(catalog.size(), 4u);
  // These amounts also form the end of the product identifiers, so index 0 must give an identifier
  // ending in ".2000".
  const std::vector<int64_t> credits = {2000, 5000, 10000, 25000};
  for (std::size_t i = 0; i < catalog.size(); ++i) {
    EXPECT_EQ(catalog[i].sortOrder, static_cast<int64_t>(i));
    EXPECT_EQ(catalog[i].credits, credits[i]);
    EXPECT_EQ(catalog[i].productId, "com.veyra.credits.pack." + std::to_string(credits[i]));
    EXPECT_EQ(catalog[i].id(), catalog[i].productId);
    // The badges belong to indexes 1 and 3, the 5000 and 25000 packs; the other two must have
    // none.
    EXPECT_EQ(catalog[i].badgeEN.has_value(), i == 1 || i == 3);
  }
  EXPECT_EQ(catalog[3].badgeTR, "En Avantajlı");
  EXPECT_EQ(catalog[0].fallbackDisplayPriceUSD, "$2.99");
  // Comparing addresses shows that repeated calls return the same object, which makes it valid to
  // take begin and end from separate calls.
  EXPECT_EQ(&TarnAppleCreditPack::defaultCatalog(), &catalog);
}

// An absent badge must leave its key out instead of writing null, yet a null that arrives is still
// read as absent. The sort order has no such leniency: without it the decode throws.
TEST(TarnAppleCreditPackTests, CodingRoundTripsAndLeavesOutAbsentBadges) {
  for (const auto& pack : TarnAppleCreditPack::defaultCatalog()) {
    const auto encoded = pack.toJSON();
    EXPECT_EQ(encoded.contains("badgeEN"), pack.badgeEN.has_value());
    EXPECT_EQ(TarnAppleCreditPack::fromJSON(encoded), pack);
  }
  // Four distinct packs must survive hashing and equality; a comparison that treated two of them
  // as equal would shrink the set.
  std::unordered_set<TarnAppleCreditPack> set(TarnAppleCreditPack::defaultCatalog().begin(),
                                              TarnAppleCreditPack::defaultCatalog().end());
  EXPECT_EQ(set.size(), 4u);
  auto missing = TarnAppleCreditPack::defaultCatalog()[0].toJSON();
  missing.erase("sortOrder");
  EXPECT_THROW(TarnAppleCreditPack::fromJSON(missing), platform::JsonDecodingError);
  auto nullBadge = TarnAppleCreditPack::defaultCatalog()[0].toJSON();
  nullBadge["badgeEN"] = nullptr;
  EXPECT_EQ(TarnAppleCreditPack::fromJSON(nullBadge).badgeEN, std::nullopt);
}

// The token key appears in the JSON once a token is set, and its text is carried over unchanged,
// upper case included.
TEST(TarnApplePurchaseVerificationTests, RequestWithoutTokenHasNoTokenKey) {
  TarnApplePurchaseVerificationRequest request{"a.b.c", "1", "1", "p", "b", "Sandbox", std::nullopt, "apple_app_store"};
  EXPECT_FALSE(request.toJSON().contains("app_account_token"));
  request.appAccountToken = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
  EXPECT_EQ(request.toJSON()["app_account_token"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(TarnApplePurchaseVerificationRequest::fromJSON(request.toJSON()), request);
}

TEST(TarnApplePurchaseVerificationTests, ReplyDecodingIsTolerant) {
  // One reply body with its expected outcome. When decodes is false the other two expectations are
  // not looked at.
  struct Row {
    const char* body;
    bool decodes;
    bool verified;
    int64_t unit;
  };
  // A missing or null key takes its default: verified becomes true and the unit 1000. A unit below
  // 1 is raised to 1, so 0 and -5 both give 1. An unknown key is ignored, but a value of the wrong
  // type, such as a string for a number, fails the decode, as does a body that is not a JSON
  // object.
  const std::vector<Row> rows = {
      {"{}", true, true, 1000},
      {R"({"verified":null})", true, true, 1000},
      {R"({"verified":"yes"})", false, false, 0},
      {R"({"credit_unit_micros":0})", true, true, 1},
      {R"({"credit_unit_micros":-5})", true, true, 1},
      {R"({"verified":false,"credit_unit_micros":250,"extra":[1]})", true, false, 250},
      {R"([])", false, false, 0},
      {R"(not json)", false, false, 0},
      {R"({"credited_micros":"5"})", false, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    if (!row.decodes) {
      EXPECT_THROW(TarnApplePurchaseVerificationResponse::decode(row.body), platform::JsonDecodingError);
      continue;
    }
    const auto reply = TarnApplePurchaseVerificationResponse::decode(row.body);
    EXPECT_EQ(reply.verified(), row.verified);
    EXPECT_EQ(reply.creditUnitMicros(), row.unit);
  }
  // The remaining defaults are false, empty text and zero, while the ledger entry stays absent and
  // is also left out when the reply is encoded again.
  const auto empty = TarnApplePurchaseVerificationResponse::decode("{}");
  EXPECT_FALSE(empty.alreadyCredited());
  EXPECT_EQ(empty.transactionId(), "");
  EXPECT_EQ(empty.creditedMicros(), 0);
  EXPECT_EQ(empty.availableMicros(), 0);
  EXPECT_EQ(empty.ledgerEntryId(), std::nullopt);
  EXPECT_FALSE(empty.toJSON().contains("ledger_entry_id"));
}

// Dollars are micros divided by 1,000,000, so 2,500,000 gives 2.5. Credits are micros divided by
// the unit, so with a unit of 1000 the same amount gives 2500 and the 5,000,000 credited gives
// 5000.
TEST(TarnApplePurchaseVerificationTests, MicrosBecomeDollarsAndCredits) {
  const auto reply = TarnApplePurchaseVerificationResponse::decode(
      R"({"available_micros":2500000,"credit_unit_micros":1000,"credited_micros":5000000,"ledger_entry_id":"L1"})");
  EXPECT_DOUBLE_EQ(reply.availableUSD(), 2.5);
  EXPECT_DOUBLE_EQ(reply.availableCredits(), 2500);
  EXPECT_DOUBLE_EQ(reply.creditedCredits(), 5000);
  EXPECT_EQ(TarnApplePurchaseVerificationResponse::fromJSON(reply.toJSON()), reply);
  // The sent unit of 0 has already become 1 here, so the division is 7 / 1 and not a division by
  // zero.
  const auto unitOne =
      TarnApplePurchaseVerificationResponse::decode(R"({"available_micros":7,"credit_unit_micros":0})");
  EXPECT_DOUBLE_EQ(unitOne.availableCredits(), 7);
  // The constructor applies the same lower bound as decoding: a unit of -3 is stored as 1.
  const TarnApplePurchaseVerificationResponse made(true, false, "t", 1, 2, -3, std::nullopt);
  EXPECT_EQ(made.creditUnitMicros(), 1);
}

// An identifier that is already a UUID is used as the token itself. Other text is hashed into one,
// so the same account gets the same token each time without anything being stored.
TEST(TarnAppAccountTokenTests, UuidsAreKeptAndOtherIdsHashedWithVersionFive) {
  const std::string uuid = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
  // Surrounding blanks and the newline are trimmed before the UUID check, and the result is
  // written in upper case.
  const auto kept = TarnCreditsAccountManager::deterministicAppAccountToken("  " + uuid + "\n");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(TarnCreditsAccountManager::deterministicAppAccountToken("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), kept);

  // The last identifier has the 32 digits of a UUID but no dashes, so it is hashed like ordinary
  // text.
  for (const std::string id : {"42", "user@example.com", " 42 ", "e621e1f8c36c495a93fc0c247a3e6e5f"}) {
    SCOPED_TRACE(id);
    const auto token = TarnCreditsAccountManager::deterministicAppAccountToken(id);
    ASSERT_TRUE(token);
    const std::string text = token->uuidString();
    // Dashes sit at indexes 8, 13 and 18 of the text. Index 14 is therefore the version digit and
    // index 19 the variant digit, which is 8, 9, A or B in a standard UUID.
    EXPECT_EQ(text[14], '5');                                          // the 13th hexadecimal digit
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);  // the 17th
    EXPECT_EQ(TarnCreditsAccountManager::deterministicAppAccountToken(id), token);
  }
  // Trimming happens before hashing, so blanks around an identifier do not change its token.
  EXPECT_EQ(TarnCreditsAccountManager::deterministicAppAccountToken("42"),
            TarnCreditsAccountManager::deterministicAppAccountToken(" 42 "));
  EXPECT_NE(TarnCreditsAccountManager::deterministicAppAccountToken("42"),
            TarnCreditsAccountManager::deterministicAppAccountToken("43"));
  // No identifier, an empty one and one made of whitespace alone yield no token instead of the
  // hash of an empty string.
  for (const std::optional<std::string>& none :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \t\n")})
    EXPECT_EQ(TarnCreditsAccountManager::deterministicAppAccountToken(none), std::nullopt);
}

// The capture time is stored relative to the start of 2001, while Date is built from seconds since
// 1970. The offset between the two must be subtracted on encoding and added back on decoding.
TEST(TarnPendingAppleCreditReceiptTests, CodingUsesSecondsSince2001AndOptionalKeys) {
  TarnPendingAppleCreditReceipt receipt{
      "7",       "6",         "p",          "b",
      "Sandbox", "x.y.z",     std::nullopt, platform::Date(TarnPendingAppleCreditReceipt::referenceDateOffset),
      0,         std::nullopt};
  const auto encoded = receipt.toJSON();
  EXPECT_EQ(encoded["capturedAt"], 0);
  EXPECT_FALSE(encoded.contains("appAccountToken"));
  EXPECT_FALSE(encoded.contains("lastError"));
  EXPECT_EQ(TarnPendingAppleCreditReceipt::fromJSON(encoded), receipt);
  // A quarter of a second has an exact binary form, so the time can be compared for equality after
  // the round trip.
  receipt.capturedAt = platform::Date(1790000000.25);
  EXPECT_EQ(TarnPendingAppleCreditReceipt::fromJSON(receipt.toJSON()).capturedAt, receipt.capturedAt);
  auto nulls = encoded;
  nulls["appAccountToken"] = nullptr;
  nulls["lastError"] = nullptr;
  EXPECT_EQ(TarnPendingAppleCreditReceipt::fromJSON(nulls).appAccountToken, std::nullopt);
  // The retry count is required: a receipt without it is rejected instead of being read as 0.
  auto noRetry = encoded;
  noRetry.erase("retryCount");
  EXPECT_THROW(TarnPendingAppleCreditReceipt::fromJSON(noRetry), platform::JsonDecodingError);

  // The request takes its token from the receipt whether or not there is one, while the channel is
  // a fixed value that the receipt does not hold.
  for (const std::optional<std::string>& token : {std::optional<std::string>(), std::optional<std::string>("T")}) {
    receipt.appAccountToken = token;
    const auto request = receipt.makeVerificationRequest();
    EXPECT_EQ(request.channel, "apple_app_store");
    EXPECT_EQ(request.appAccountToken, token);
    EXPECT_EQ(request.signedTransactionJWS, "x.y.z");
    // The receipt holds "7" and "6" as separate identifiers, so mixing up the two would show here.
    EXPECT_EQ(request.originalTransactionId, "6");
  }
}

// Starts each test with its own home, gateway and manager. No token is saved yet, so a test has to
// save one or pass an override.
class RedeemTests : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, and the manager's initialiser reads both the
  // home and the gateway, so those two must stay above it.
  strevio::test::ScopedHome home_;
  FakeHttpServer gateway_;
  TarnCreditsAccountManager manager_{home_.root().file("account"), std::nullopt, gateway_.baseURL()};
  TarnApplePurchaseVerificationRequest request_{"h.p.s",         "10",      "9",          "com.veyra.credits.pack.2000",
                                                "com.veyra.app", "Sandbox", std::nullopt, "apple_app_store"};
};

TEST_F(RedeemTests, PostsTheRequestWithItsHeadersAndDecodesTheReply) {
  // The blanks are trimmed from the stored token, which is why the header below reads "Bearer
  // saved".
  manager_.saveToken(" saved ");
  gateway_.script("POST", "/v1/billing/apple/verify", FakeHttpAnswer{200, "{}", {}});
  const auto reply = manager_.redeemAppleStoreKitPurchase(request_, std::nullopt);
  EXPECT_TRUE(reply.verified());
  const auto sent = gateway_.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer saved");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].header("X-Veyra-Billing-Channel"), "apple_app_store");
  EXPECT_EQ(sent[0].header("X-Veyra-App"), TarnCreditsAccountManager::currentAppHeader());
  // Decoding the body and comparing records checks every field without depending on the key order
  // of the JSON text.
  EXPECT_EQ(TarnApplePurchaseVerificationRequest::fromJSON(json(sent[0].body)), request_);
}

// A missing override falls back to the saved token, and with none saved the call fails locally. An
// empty string still counts as an override, so that request does go out.
TEST_F(RedeemTests, AnEmptyOverrideIsSentAsIsAndNoTokenFailsBeforeSending) {
  EXPECT_THROW(
      {
        try {
          // The kind is checked inside and the error is rethrown, because the surrounding macro
          // looks at the exception type alone.
          manager_.redeemAppleStoreKitPurchase(request_, std::nullopt);
        } catch (const TarnCreditsError& error) {
          EXPECT_EQ(error.kind(), TarnCreditsError::Kind::notSignedIn);
          throw;
        }
      },
      TarnCreditsError);
  EXPECT_TRUE(gateway_.requests().empty());
  gateway_.script("POST", "/v1/billing/apple/verify", FakeHttpAnswer{200, R"({"verified":false})", {}});
  // An unverified purchase in a 200 answer is returned as a normal reply and not thrown as an
  // error.
  EXPECT_FALSE(manager_.redeemAppleStoreKitPurchase(request_, std::string()).verified());
  ASSERT_EQ(gateway_.requests().size(), 1u);
  // HTTP drops blanks at the end of a header value, so with an empty token just the word "Bearer"
  // is compared. The "?" makes a missing header fail the comparison instead of throwing.
  EXPECT_EQ(gateway_.requests()[0].header("Authorization").value_or("?").substr(0, 6), "Bearer");
}

TEST_F(RedeemTests, StatusesMapToTheirErrors) {
  struct Row {
    int status;
    std::string body;
    TarnCreditsError::Kind kind;
    std::string message;
  };
  // A 401 has a kind of its own. The other statuses become a server error that keeps the status
  // and the body text, and a body that is not UTF-8 turns into an empty message.
  const std::vector<Row> rows = {
      {401, "no", TarnCreditsError::Kind::unauthorized, ""},
      {402, "pay up", TarnCreditsError::Kind::serverError, "pay up"},
      {500, std::string("\xff\xfe"), TarnCreditsError::Kind::serverError, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    gateway_.script("POST", "/v1/billing/apple/verify", FakeHttpAnswer{row.status, row.body, {}});
    try {
      manager_.redeemAppleStoreKitPurchase(request_, std::string("t"));
      // Reached when the call returns normally; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const TarnCreditsError& error) {
      EXPECT_EQ(error.kind(), row.kind);
      if (row.kind == TarnCreditsError::Kind::serverError) {
        EXPECT_EQ(error.status(), row.status);
        EXPECT_EQ(error.message(), row.message);
      }
    }
  }
  // A 200 answer with the wrong JSON shape surfaces as a decoding error, not as a
  // TarnCreditsError.
  gateway_.script("POST", "/v1/billing/apple/verify", FakeHttpAnswer{200, "[1]", {}});
  EXPECT_THROW(manager_.redeemAppleStoreKitPurchase(request_, std::string("t")), platform::JsonDecodingError);
}

}  // namespace
}  // namespace tarn
