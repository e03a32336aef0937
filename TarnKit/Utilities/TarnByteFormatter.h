#pragma once
// Short texts for byte counts, durations and transfer rates, in decimal units (1 KB = 1000 bytes).
// Numbers are written with C-style formats and no locale: "." as decimal point, no grouping.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::TarnByteFormatter {

// "999 B", "1.5 KB", "1000.0 KB", "1.0 MB", "1.50 GB", "2.00 TB"; negative counts read "0 B".
std::string format(int64_t byteCount);
// "MM:SS" below one hour, else "H:MM:SS"; negative and non-finite durations read "00:00".
std::string formatDuration(double seconds);
// "999 B/s", "1.5 KB/s", "2.5 MB/s", "3.00 GB/s"; negative and NaN rates read "0 B/s".
std::string formatRate(double bytesPerSecond);
// The saving in percent; 0 when original is 0 or less, negative when the result grew.
double savingsPercent(int64_t original, int64_t optimized);
// A quoted CSV field; a leading character that spreadsheets read as a formula gets an apostrophe.
std::string csvSafeField(std::string_view text);

}  // namespace tarn::TarnByteFormatter
