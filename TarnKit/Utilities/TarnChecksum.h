#pragma once
// SHA-256 digests of files, as 64 lower-case hexadecimal characters. File errors are the platform's
// (platform::FileError) and are thrown unchanged; no partial digest is ever returned.
#include <cstdint>
#include <string>

namespace tarn::TarnChecksum {

inline constexpr int64_t defaultChunkSize = 1 << 20;
inline constexpr int64_t defaultSampleBytes = 1 << 20;

// The digest of the whole file, read one chunk at a time. A chunk size below 1 takes the default.
std::string sha256(const std::string& path, int64_t chunkSize = defaultChunkSize);

// A quick fingerprint of a large file: its size (8 bytes, little-endian), its first sampleBytes
// bytes and, when the file is longer, its last sampleBytes bytes. A sample size below 1 takes the
// default.
std::string partialFingerprint(const std::string& path, int64_t sampleBytes = defaultSampleBytes);

}  // namespace tarn::TarnChecksum
