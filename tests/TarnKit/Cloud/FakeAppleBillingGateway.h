/*
 * Everything runs through one handler: the constructor registers answer() with the server, and
 * each request passes bearer check, route, field parsing, signature, field comparison and
 * told-to-fail check before the ledger changes. A request that stops at any of these steps credits
 * nothing, so the same transaction can be sent again later. The handler and the test-facing
 * methods share the ledger, counters and failure set under one mutex, which the handler holds from
 * start to end.
 */
#pragma once
// The credits gateway's App Store crediting on a FakeHttpServer: it checks the bearer token, verifies
// the signed transaction with the app store's public key, checks every field of the request against
// the signed payload and keeps a ledger. Answers: credited (new), already credited (seen before),
// refused (422: bad signature or a field that does not match), or 503 for transactions told to fail.
// It also answers the profile with the ledger's balance.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/AppStore/SignedTransactionJWS.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/Cloud/TarnApplePurchaseVerificationRequest.h"
#include "tests/Support/FakeHttpServer.h"

namespace tarn::test {

// Holds a mutex, so it can be neither copied nor moved; the handler's captured pointer relies on
// that.
class FakeAppleBillingGateway {
 public:
  FakeAppleBillingGateway(strevio::test::FakeHttpServer& server, std::string publicKeyPEM, std::string token,
                          std::string userId)
      : publicKeyPEM_(std::move(publicKeyPEM)), token_(std::move(token)), userId_(std::move(userId)) {
    // The lambda keeps a bare `this`, so the gateway has to outlive every request the server may
    // still answer.
    server.respond([this](const strevio::test::FakeHttpRequest& request) { return answer(request); });
  }

  // Called with each transaction id before it is judged (the test checks the queue file there).
  void onVerify(std::function<void(const std::string& transactionId)> hook) {
    std::lock_guard guard(mutex_);
    // The hook later runs with mutex_ held, so it must not call ledger(), verifyCalls() or any
    // other method here that locks: the mutex is not recursive.
    hook_ = std::move(hook);
  }
  // Takes effect for requests judged after the call. Passing false for an id that was never added
  // changes nothing.
  void failTransaction(const std::string& id, bool fail) {
    std::lock_guard guard(mutex_);
    if (fail)
      failing_.insert(id);
    else
      failing_.erase(id);
  }
  std::map<std::string, int64_t> ledger() const {
    std::lock_guard guard(mutex_);
    return ledger_;
  }
  int refused() const {
    std::lock_guard guard(mutex_);
    return refused_;
  }
  // The token as the client sent it, before any normalising; empty when the latest parsed request
  // carried none.
  std::optional<std::string> lastAccountToken() const {
    std::lock_guard guard(mutex_);
    return lastAccountToken_;
  }
  int verifyCalls() const {
    std::lock_guard guard(mutex_);
    return verifyCalls_;
  }
  int64_t balanceMicros() const {
    std::lock_guard guard(mutex_);
    return balance_;
  }

 private:
  strevio::test::FakeHttpAnswer answer(const strevio::test::FakeHttpRequest& request) {
    std::lock_guard guard(mutex_);
    // Checked ahead of the routes, so a wrong token gets 401 for the profile too and raises
    // neither verifyCalls_ nor refused_.
    if (request.header("Authorization") != "Bearer " + token_) return {401, R"({"error":"unauthorized"})", {}};
    if (request.method == "GET" && request.target == "/v1/me") {
      nlohmann::json profile = {{"user_id", userId_},
                                {"balance_micros", balance_},
                                {"available_micros", balance_},
                                {"credit_unit_micros", 1000},
                                {"portal_url", "https://portal.example"}};
      return {200, platform::JsonWriter::write(profile), {}};
    }
    if (request.method != "POST" || request.target != "/v1/billing/apple/verify") return {404, "", {}};
    // Counts each authorised POST to the verify route, including those later refused or answered
    // with 503.
    ++verifyCalls_;
    if (request.header("X-Veyra-Billing-Channel") != "apple_app_store") return refuse("channel header");
    const auto body = platform::JsonReader::parse(request.body);
    if (!body) return refuse("body");
    TarnApplePurchaseVerificationRequest sent;
    try {
      sent = TarnApplePurchaseVerificationRequest::fromJSON(*body);
    } catch (const std::exception&) {
      return refuse("fields");
    }
    // Runs before the signature check, so the test sees ids of requests that are then refused, but
    // none whose body or fields failed to parse.
    if (hook_) hook_(sent.transactionId);
    lastAccountToken_ = sent.appAccountToken;
    const auto signed_ = platform::SignedTransactionJWS::verify(sent.signedTransactionJWS, publicKeyPEM_);
    if (!signed_) return refuse("signature");
    // Both tokens are brought to uuidString() form so that two spellings of one UUID compare
    // equal. A sent token that does not parse is compared as it stands, and a token present on one
    // side alone is a mismatch.
    const std::optional<std::string> token =
        signed_->appAccountToken ? std::optional<std::string>(signed_->appAccountToken->uuidString()) : std::nullopt;
    std::optional<std::string> sentToken;
    if (sent.appAccountToken) {
      const auto parsed = platform::Uuid::parse(*sent.appAccountToken);
      sentToken = parsed ? parsed->uuidString() : *sent.appAccountToken;
    }
    if (sent.transactionId != std::to_string(signed_->id) ||
        sent.originalTransactionId != std::to_string(signed_->originalID) || sent.productId != signed_->productID ||
        sent.bundleId != signed_->appBundleID || sent.environment != signed_->environment || sentToken != token ||
        sent.channel != "apple_app_store")
      return refuse("mismatch");
    // Comes after the comparison, so a bad request is still refused with 422, and before the
    // ledger, so a failing transaction stays uncredited and can succeed once failTransaction(id,
    // false) is called.
    if (failing_.count(sent.transactionId)) return {503, "gateway busy", {}};
    nlohmann::json reply = {{"transaction_id", sent.transactionId}, {"credit_unit_micros", 1000}};
    // The transaction id is the key that makes a repeat harmless: the balance stays put and the
    // client is told it was credited before.
    if (ledger_.count(sent.transactionId)) {
      reply["verified"] = false;
      reply["already_credited"] = true;
    } else {
      const auto dot = signed_->productID.rfind('.');
      // The credit count is the part of the product id after its last dot: an id ending in ".500"
      // gives 500 credits, or 500000 micros. Without a dot, npos + 1 wraps to 0 and the whole id
      // is read. Text that does not start with a number makes stoll throw.
      const int64_t credits = std::stoll(signed_->productID.substr(dot + 1));
      ledger_[sent.transactionId] = credits * 1000;
      balance_ += credits * 1000;
      reply["verified"] = true;
      reply["credited_micros"] = credits * 1000;
      // Uses the size after the insertion, so the first entry is L1.
      reply["ledger_entry_id"] = "L" + std::to_string(ledger_.size());
    }
    reply["available_micros"] = balance_;
    return {200, platform::JsonWriter::write(reply), {}};
  }

  // Called with mutex_ already held, hence no lock of its own. Only the 422 answers count as
  // refused.
  strevio::test::FakeHttpAnswer refuse(const std::string& why) {
    ++refused_;
    return {422, "refused: " + why, {}};
  }

  std::string publicKeyPEM_;
  std::string token_;
  std::string userId_;
  mutable std::mutex mutex_;
  std::function<void(const std::string&)> hook_;
  std::set<std::string> failing_;
  std::map<std::string, int64_t> ledger_;
  std::optional<std::string> lastAccountToken_;
  int64_t balance_ = 0;
  int refused_ = 0;
  int verifyCalls_ = 0;
};

}  // namespace tarn::test
