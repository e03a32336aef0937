#include "TarnKit/Utilities/TarnChecksum.h"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace tarn::TarnChecksum {
namespace {

// A SHA-256 hasher over OpenSSL's digest interface.
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is not available");
    }
  }

  void update(std::string_view bytes) {
    if (bytes.empty()) return;
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
      throw std::runtime_error("SHA-256 update failed");
    }
  }

  std::string finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) throw std::runtime_error("SHA-256 failed");
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

}  // namespace

std::string sha256(const std::string& path, int64_t chunkSize) {
  const auto chunk = static_cast<std::size_t>(chunkSize < 1 ? defaultChunkSize : chunkSize);
  Sha256 hasher;
  int64_t offset = 0;
  while (true) {
    const std::string bytes = platform::FileIO::readRange(path, offset, chunk);
    if (bytes.empty()) break;
    hasher.update(bytes);
    offset += static_cast<int64_t>(bytes.size());
  }
  return hasher.finishHex();
}

std::string partialFingerprint(const std::string& path, int64_t sampleBytes) {
  const int64_t sample = sampleBytes < 1 ? defaultSampleBytes : sampleBytes;
  const platform::FileStatus status = platform::FileIO::status(path);
  if (!status.exists) {
    // Opening the file raises the platform's own error for it (missing, no permission).
    platform::FileIO::readRange(path, 0, 0);
    throw platform::FileError(
        fmt::format("The file '{}' couldn't be read: {}", platform::FilePaths::lastComponent(path),
                    platform::FileIO::describeError(ENOENT)),
        path, ENOENT);
  }
  const int64_t size = status.logicalSize;

  Sha256 hasher;
  char sizeBytes[8];
  const auto unsignedSize = static_cast<uint64_t>(size);
  for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<char>((unsignedSize >> (8 * i)) & 0xff);
  hasher.update(std::string_view(sizeBytes, sizeof sizeBytes));

  const auto sampleLength = static_cast<std::size_t>(sample);
  hasher.update(platform::FileIO::readRange(path, 0, sampleLength));
  if (size > sample) hasher.update(platform::FileIO::readRange(path, size - sample, sampleLength));
  return hasher.finishHex();
}

}  // namespace tarn::TarnChecksum
