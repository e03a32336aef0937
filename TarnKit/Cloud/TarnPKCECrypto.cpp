/*
 * Makes the random and hashed strings of a browser sign-in in a form that goes into a URL
 * unescaped. Both generators produce raw bytes and hand them to base64URL, which runs OpenSSL's
 * standard base64 and then swaps the alphabet. Random bytes come from the kernel, and from OpenSSL
 * when the kernel call fails; when both fail an exception is thrown instead of a value. The
 * functions share no state.
 */
#include "TarnKit/Cloud/TarnPKCECrypto.h"

#include <sys/random.h>

#include <cerrno>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "TarnKit/Cloud/TarnCreditsError.h"

namespace tarn {

namespace {

bool fillFromKernel(unsigned char* bytes, std::size_t count) {
  std::size_t filled = 0;
  while (filled < count) {
    // getrandom may deliver fewer bytes than asked, so each round continues at filled; a call
    // interrupted by a signal is simply repeated.
    const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::string TarnPKCECrypto::base64URL(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends. 32 bytes give 4 * 11 + 1 = 45; the call returns 44, and without the
  // one "=" 43 characters remain.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  encoded.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  std::string out;
  out.reserve(encoded.size());
  for (const char c : encoded) {
    if (c == '=') continue;
    out.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
  }
  return out;
}

std::string TarnPKCECrypto::randomBase64URL(std::size_t byteCount) {
  std::vector<unsigned char> bytes(byteCount, 0);
  if (byteCount > 0 && !fillFromKernel(bytes.data(), bytes.size())) {
    // A guessable verifier or state would defeat the flow: without a secure source there is no sign-in.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
      throw TarnCreditsError::signInFailed("No secure random source is available.");
  }
  return base64URL(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TarnPKCECrypto::sha256Base64URL(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  return base64URL(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace tarn
