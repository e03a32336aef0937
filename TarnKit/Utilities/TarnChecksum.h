#pragma once
// SHA-256 digests of files, as 64 lower-case hexadecimal characters. File errors are the platform's
// (platform::FileError) and are thrown unchanged; no partial digest is ever returned.
//
// Each function opens the file once and reads everything through that one descriptor, so a file
// replaced by a rename while it is read is hashed as the file that was opened.
#include <cstdint>
#include <functional>
#include <string>

namespace tarn::TarnChecksum {

inline constexpr int64_t defaultChunkSize = 1 << 20;
inline constexpr int64_t defaultSampleBytes = 1 << 20;

// Called on the calling thread after each read with the number of bytes read so far, for progress.
// An exception it throws propagates and the file is closed.
using ReadProgress = std::function<void(int64_t bytesRead)>;

// The digest of the whole file, read one chunk at a time. A chunk size below 1 takes the default.
std::string sha256(const std::string& path, int64_t chunkSize = defaultChunkSize, const ReadProgress& progress = {});

// A quick fingerprint of a large file: its size (8 bytes, little-endian), its first sampleBytes
// bytes and, when the file is longer, its last sampleBytes bytes. A sample size below 1 takes the
// default. The progress is told after the head sample and after the tail sample.
std::string partialFingerprint(const std::string& path, int64_t sampleBytes = defaultSampleBytes,
                               const ReadProgress& progress = {});

}  // namespace tarn::TarnChecksum
