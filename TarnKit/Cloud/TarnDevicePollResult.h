/*
 * Ties the outcome of a poll to the token it may carry. The constructor is private, so a new value
 * is made by a named factory, and only approved() takes a token.
 */
#pragma once
// The outcome of one device-token poll.
#include <string>
#include <utility>

namespace tarn {

class TarnDevicePollResult {
 public:
  enum class Case { approved, pending, slowDown, denied, expired };

  // An empty token is kept as given, so tell the outcome by value(), not by whether token() is
  // empty.
  static TarnDevicePollResult approved(std::string token) { return TarnDevicePollResult(Case::approved, std::move(token)); }
  static TarnDevicePollResult pending() { return TarnDevicePollResult(Case::pending, {}); }
  static TarnDevicePollResult slowDown() { return TarnDevicePollResult(Case::slowDown, {}); }
  static TarnDevicePollResult denied() { return TarnDevicePollResult(Case::denied, {}); }
  static TarnDevicePollResult expired() { return TarnDevicePollResult(Case::expired, {}); }

  Case value() const { return case_; }
  // The access token of an approved poll; empty otherwise.
  const std::string& token() const { return token_; }

  // Compares case and token: two approved results with different tokens are unequal.
  friend bool operator==(const TarnDevicePollResult&, const TarnDevicePollResult&) = default;

 private:
  TarnDevicePollResult(Case value, std::string token) : case_(value), token_(std::move(token)) {}
  Case case_;
  std::string token_;
};

}  // namespace tarn
