/*
 * Signs bytes with a fresh P-256 key through OpenSSL and checks such signatures against a PEM
 * public key. OpenSSL works with DER-encoded signatures while JWS uses two fixed halves, so
 * signing unpacks DER into R||S and checking packs it again. The private key stays inside the
 * object, and the exported PEM carries just the public half, which the static check takes as text.
 * Temporary library objects are freed by hand, so errors are thrown after the frees.
 */
#include "Platform/AppStore/ES256SigningKey.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>
#include <vector>

namespace platform {

// Keeps the OpenSSL types out of the header. EVP_PKEY_free accepts null, so a constructor that
// throws still cleans up.
struct ES256SigningKey::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

// Bytes in R or in S: a P-256 scalar has 256 bits, so a signature is 2 * 32 = 64 bytes.
constexpr std::size_t kHalf = 32;

}  // namespace

ES256SigningKey::ES256SigningKey() : key_(std::make_unique<Key>()) {
  key_->pkey = EVP_EC_gen("P-256");
  if (!key_->pkey) throw std::runtime_error("Could not make a P-256 key.");
}

// Has to be defined where Key is complete, because unique_ptr deletes it here.
ES256SigningKey::~ES256SigningKey() = default;

std::string ES256SigningKey::publicKeyPEM() const {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) throw std::runtime_error("Could not write the public key.");
  std::string out;
  if (PEM_write_bio_PUBKEY(bio, key_->pkey) == 1) {
    char* data = nullptr;
    // data points into memory the BIO owns, so the text must be copied out before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    if (size > 0) out.assign(data, static_cast<std::size_t>(size));
  }
  BIO_free(bio);
  if (out.empty()) throw std::runtime_error("Could not write the public key.");
  return out;
}

std::string ES256SigningKey::sign(std::string_view bytes) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) throw std::runtime_error("Could not sign.");
  std::vector<unsigned char> der;
  std::size_t length = 0;
  // With a null output buffer the second call signs nothing and reports the largest DER size to
  // allow for.
  bool ok = EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_->pkey) == 1 &&
            EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                           bytes.size()) == 1;
  if (ok) {
    der.resize(length);
    // Sets length to the real DER size, which varies between signatures and can be below
    // der.size(), so the decoding below relies on length.
    ok = EVP_DigestSign(context, der.data(), &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                        bytes.size()) == 1;
  }
  EVP_MD_CTX_free(context);
  if (!ok) throw std::runtime_error("Could not sign.");
  const unsigned char* cursor = der.data();
  ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length));
  if (!signature) throw std::runtime_error("Could not sign.");
  std::string raw(2 * kHalf, '\0');
  const BIGNUM* r = ECDSA_SIG_get0_r(signature);
  const BIGNUM* s = ECDSA_SIG_get0_s(signature);
  // Pads on the left with zeros: an R of 31 bytes gets one zero byte in front, so S still starts
  // at offset 32.
  ok = BN_bn2binpad(r, reinterpret_cast<unsigned char*>(raw.data()), kHalf) == static_cast<int>(kHalf) &&
       BN_bn2binpad(s, reinterpret_cast<unsigned char*>(raw.data() + kHalf), kHalf) == static_cast<int>(kHalf);
  ECDSA_SIG_free(signature);
  if (!ok) throw std::runtime_error("Could not sign.");
  return raw;
}

bool ES256SigningKey::verify(std::string_view bytes, std::string_view signature, std::string_view publicKeyPEM) {
  // The size limit of 65536 also keeps the cast to int below from overflowing.
  if (signature.size() != 2 * kHalf || publicKeyPEM.empty() || publicKeyPEM.size() > 1 << 16) return false;
  BIO* bio = BIO_new_mem_buf(publicKeyPEM.data(), static_cast<int>(publicKeyPEM.size()));
  if (!bio) return false;
  EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!pkey) return false;

  bool valid = false;
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(signature.data()), kHalf, nullptr);
  BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(signature.data() + kHalf), kHalf, nullptr);
  if (sig && r && s && ECDSA_SIG_set0(sig, r, s) == 1) {
    r = nullptr;  // owned by sig now
    s = nullptr;
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(sig, &der);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // A PEM can hold another kind of key, such as RSA; that ends as false here.
    if (derLength > 0 && context && EVP_PKEY_base_id(pkey) == EVP_PKEY_EC &&
        EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, pkey) == 1) {
      valid = EVP_DigestVerify(context, der, static_cast<std::size_t>(derLength),
                               reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    }
    EVP_MD_CTX_free(context);
    OPENSSL_free(der);
  }
  // After the hand-over both are null and BN_free does nothing; if it failed, they still belong to
  // this function.
  BN_free(r);
  BN_free(s);
  ECDSA_SIG_free(sig);
  EVP_PKEY_free(pkey);
  return valid;
}

}  // namespace platform
