/*
 * Turns transactions into signed compact JWS text and back. Signing builds the JSON payload,
 * encodes header and payload as base64url and signs that encoded text. Verifying runs the other
 * way: split the text, check the algorithm, check the signature, and then read the payload.
 * Malformed input at any of these steps yields none.
 */
#include "Platform/AppStore/SignedTransactionJWS.h"

#include <charconv>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"

namespace platform {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// 1048576 bytes; split refuses longer text before it searches or decodes it.
constexpr std::size_t kMaxJWSBytes = 1 << 20;

// The inverse of kAlphabet, with -1 for any other character, including the padding sign and the +
// and / of plain base64.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Reads an unsigned 64-bit id. The largest, 18446744073709551615, has 20 digits; a larger 20-digit
// number is reported by from_chars as out of range.
std::optional<uint64_t> decimal(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12a"; signs and leading spaces already fail in
  // from_chars.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string SignedTransactionJWS::base64URL(std::string_view bytes) {
  std::string out;
  // The exact unpadded length, 4/3 of the input rounded up: 1 byte gives 2 characters, 2 give 3, 3
  // give 4.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Going through uint8_t stops a byte of 0x80 or more from being sign-extended over its
    // neighbours.
    const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  // One byte is left: its 8 bits fill two characters, the last padded with zero bits, so "M"
  // becomes "TQ".
  if (i + 1 == bytes.size()) {
    const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
  } else if (i + 2 == bytes.size()) {
    // Two bytes are left: 16 bits fill three characters, so "Hi" becomes "SGk".
    const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
  }
  return out;
}

std::optional<std::string> SignedTransactionJWS::decodeBase64URL(std::string_view text) {
  // A single leftover character carries 6 bits, too few for a byte, so no encoder produces this
  // length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    // At most 6 unused bits wait here before 6 more join, so the mask drops bits already written
    // out and nothing still needed.
    buffer = (buffer << 6 | static_cast<uint32_t>(value)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      // For "SGk", S and G give 12 bits with the value 1158; 1158 >> 4 is 72, "H", and 4 bits
      // remain. With k there are 10 bits, which give "i" and leave 2 padding bits unused.
      bits -= 8;
      out += static_cast<char>(buffer >> bits & 0xFF);
    }
  }
  return out;
}

std::string SignedTransactionJWS::sign(const AppStoreTransaction& transaction, const ES256SigningKey& key) {
  // Ids go out as text because many JSON readers hold numbers as doubles, which lose exactness
  // above 2^53; decimal() reads them back.
  nlohmann::json payload = {{"transactionId", std::to_string(transaction.id)},
                            {"originalTransactionId", std::to_string(transaction.originalID)},
                            {"productId", transaction.productID},
                            {"bundleId", transaction.appBundleID},
                            {"environment", transaction.environment}};
  if (transaction.appAccountToken) payload["appAccountToken"] = transaction.appAccountToken->uuidString();
  const std::string input = base64URL(R"({"alg":"ES256","typ":"JWT"})") + "." + base64URL(JsonWriter::write(payload));
  // The signature covers the encoded text with its dot, not the JSON itself. Its 64 bytes become
  // 86 characters.
  return input + "." + base64URL(key.sign(input));
}

std::optional<SignedTransactionJWS::Parts> SignedTransactionJWS::split(std::string_view jws) {
  if (jws.size() > kMaxJWSBytes) return std::nullopt;
  const auto first = jws.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = jws.find('.', first + 1);
  // Exactly two dots are accepted; a third means some other format.
  if (second == std::string_view::npos || jws.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  auto header = decodeBase64URL(jws.substr(0, first));
  auto payload = decodeBase64URL(jws.substr(first + 1, second - first - 1));
  auto signature = decodeBase64URL(jws.substr(second + 1));
  if (!header || !payload || !signature) return std::nullopt;
  // The signing input is copied as it arrived, because encoding the decoded JSON again could give
  // different bytes and break the check.
  return Parts{std::move(*header), std::move(*payload), std::move(*signature), std::string(jws.substr(0, second))};
}

std::optional<AppStoreTransaction> SignedTransactionJWS::decodePayload(std::string_view payloadJSON) {
  const auto parsed = JsonReader::parse(payloadJSON);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  try {
    const JsonObjectReader reader(*parsed);
    AppStoreTransaction transaction;
    const auto id = decimal(reader.requiredString("transactionId"));
    const auto original = decimal(reader.requiredString("originalTransactionId"));
    if (!id || !original) return std::nullopt;
    transaction.id = *id;
    transaction.originalID = *original;
    transaction.productID = reader.requiredString("productId");
    transaction.appBundleID = reader.requiredString("bundleId");
    transaction.environment = reader.requiredString("environment");
    if (const auto token = reader.optionalString("appAccountToken")) {
      transaction.appAccountToken = Uuid::parse(*token);
      // A token that is present but unreadable rejects the whole payload, so it is never mistaken
      // for a purchase without a token.
      if (!transaction.appAccountToken) return std::nullopt;
    }
    return transaction;
  } catch (const JsonDecodingError&) {
    return std::nullopt;
  }
}

std::optional<AppStoreTransaction> SignedTransactionJWS::verify(std::string_view jws, std::string_view publicKeyPEM) {
  const auto parts = split(jws);
  if (!parts) return std::nullopt;
  const auto header = JsonReader::parse(parts->header);
  if (!header || !header->is_object()) return std::nullopt;
  const auto alg = header->find("alg");
  // An exact match is required, so "none" or "es256" is refused before any signature work.
  if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "ES256") return std::nullopt;
  if (!ES256SigningKey::verify(parts->signingInput, parts->signature, publicKeyPEM)) return std::nullopt;
  // The payload is parsed only after its signature has passed.
  return decodePayload(parts->payload);
}

}  // namespace platform
