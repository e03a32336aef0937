/*
 * Turns a true-colour picture into palette indices in two passes. The first pass counts pixels in
 * coarse colour bins, and medianCut divides the occupied bins into boxes whose means become the
 * palette. The second maps each pixel through NearestColor, which caches one answer per bin for
 * the length of a single call. With dithering, the colour looked up is the pixel plus the error
 * carried from its neighbours, so pixels must be visited left to right and top to bottom.
 */
#include "Platform/Graphics/ColorQuantizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "Platform/Graphics/GraphicsError.h"

namespace platform {
namespace {

// Five bits a channel give 32 levels and 32768 bins; a bin number indexes the histogram arrays and
// the lookup cache alike.
constexpr int kBits = 5;
constexpr int kLevels = 1 << kBits;
constexpr std::size_t kBins = std::size_t(1) << (3 * kBits);

// Packs the top five bits of each channel, red highest: (255, 128, 8) has levels 31, 16 and 1, so
// its bin is 31 * 1024 + 16 * 32 + 1 = 32257. Channels must lie in 0 ... 255, or the result runs
// past the tables.
inline uint32_t binOf(int red, int green, int blue) {
  return (uint32_t(red >> (8 - kBits)) << (2 * kBits)) | (uint32_t(green >> (8 - kBits)) << kBits) |
         uint32_t(blue >> (8 - kBits));
}

// Undoes binOf for one channel (0 is red) and returns the level 0 ... 31, not an 8-bit value.
inline int channelOf(uint32_t bin, int channel) {
  return static_cast<int>((bin >> ((2 - channel) * kBits)) & (kLevels - 1));
}

struct Histogram {
  std::vector<uint32_t> count = std::vector<uint32_t>(kBins, 0);
  // Sums of the full 8-bit values, so that a palette entry is an exact mean. 32 bits would
  // overflow after about 16.8 million pixels of value 255.
  std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(kBins, {0, 0, 0});
};

// The boxes divide the bin list into adjoining half-open ranges, so reordering the bins inside one
// box leaves the others intact.
struct Box {
  std::size_t begin = 0;  // a range of the occupied-bin list
  std::size_t end = 0;
  uint64_t pixels = 0;
  int longestChannel = 0;
  int longestRange = 0;
};

void measure(Box& box, const std::vector<uint32_t>& bins, const Histogram& histogram) {
  std::array<int, 3> low{kLevels, kLevels, kLevels};
  std::array<int, 3> high{-1, -1, -1};
  box.pixels = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      int value = channelOf(bins[i], c);
      low[c] = std::min(low[c], value);
      high[c] = std::max(high[c], value);
    }
    box.pixels += histogram.count[bins[i]];
  }
  box.longestChannel = 0;
  // Starting at -1 lets a single-bin box record a range of 0, while an empty box stays at -1 (its
  // high - low is -1 - 32). Equal ranges go to the earlier channel.
  box.longestRange = -1;
  for (int c = 0; c < 3; ++c) {
    if (high[c] - low[c] > box.longestRange) {
      box.longestRange = high[c] - low[c];
      box.longestChannel = c;
    }
  }
}

// Returns 1 to maximumColors entries, fewer when the boxes run out of bins to split.
std::vector<std::array<uint8_t, 3>> medianCut(const Histogram& histogram, std::size_t maximumColors) {
  std::vector<uint32_t> bins;
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    if (histogram.count[bin] != 0) bins.push_back(bin);
  }
  std::vector<Box> boxes;
  Box all{0, bins.size(), 0, 0, 0};
  measure(all, bins, histogram);
  boxes.push_back(all);

  while (boxes.size() < maximumColors) {
    // Split the box that covers most pixels over the widest span; single-bin boxes cannot split.
    std::size_t chosen = boxes.size();
    double best = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2 || boxes[i].longestRange <= 0) continue;
      // A box of 100 pixels over a range of 3 scores 300 and is split before one of 20 pixels over
      // a range of 10, which scores 200.
      double score = static_cast<double>(boxes[i].pixels) * boxes[i].longestRange;
      if (score > best) {
        best = score;
        chosen = i;
      }
    }
    if (chosen == boxes.size()) break;
    Box box = boxes[chosen];
    int channel = box.longestChannel;
    // Ordering by the widest channel makes the split below a cut across that channel.
    std::sort(bins.begin() + static_cast<std::ptrdiff_t>(box.begin), bins.begin() + static_cast<std::ptrdiff_t>(box.end),
              [channel](uint32_t a, uint32_t b) { return channelOf(a, channel) < channelOf(b, channel); });
    // The weighted median, kept inside so both halves hold at least one bin.
    uint64_t half = box.pixels / 2;
    uint64_t running = 0;
    std::size_t split = box.begin + 1;
    // Counts 5, 1, 1, 1 have half = 4, so the first bin alone fills the first box. With 1, 1, 1, 5
    // the loop ends before the last bin, which becomes the second box.
    for (std::size_t i = box.begin; i < box.end - 1; ++i) {
      running += histogram.count[bins[i]];
      split = i + 1;
      if (running >= half) break;
    }
    Box first{box.begin, split, 0, 0, 0};
    Box second{split, box.end, 0, 0, 0};
    measure(first, bins, histogram);
    measure(second, bins, histogram);
    // Each pass adds exactly one box, so the loop ends at maximumColors at the latest.
    boxes[chosen] = first;
    boxes.push_back(second);
  }

  std::vector<std::array<uint8_t, 3>> palette;
  palette.reserve(boxes.size());
  for (const Box& box : boxes) {
    std::array<uint64_t, 3> total{0, 0, 0};
    uint64_t pixels = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) total[c] += histogram.sum[bins[i]][c];
      pixels += histogram.count[bins[i]];
    }
    if (pixels == 0) continue;
    // Adding half the divisor rounds to the nearest: a total of 301 over 2 pixels gives 302 / 2 =
    // 151.
    palette.push_back({static_cast<uint8_t>((total[0] + pixels / 2) / pixels),
                       static_cast<uint8_t>((total[1] + pixels / 2) / pixels),
                       static_cast<uint8_t>((total[2] + pixels / 2) / pixels)});
  }
  // Without any pixels the only box is skipped; black keeps index 0 valid.
  if (palette.empty()) palette.push_back({0, 0, 0});
  return palette;
}

// Nearest palette entry per histogram bin, found on first use.
class NearestColor {
 public:
  // Holds a reference, so the palette must outlive this object and stay unchanged, or cached
  // indices go stale.
  explicit NearestColor(const std::vector<std::array<uint8_t, 3>>& palette)
      : palette_(palette), cache_(kBins, kUnknown) {}

  uint8_t operator()(int red, int green, int blue) {
    uint32_t bin = binOf(red, green, blue);
    uint16_t& cached = cache_[bin];
    if (cached == kUnknown) {
      // The bin's centre stands for every colour in it.
      int r = (channelOf(bin, 0) << (8 - kBits)) + (1 << (7 - kBits));
      // Level 16 covers 128 ... 135 and is represented by 128 + 4 = 132.
      int g = (channelOf(bin, 1) << (8 - kBits)) + (1 << (7 - kBits));
      int b = (channelOf(bin, 2) << (8 - kBits)) + (1 << (7 - kBits));
      int bestDistance = std::numeric_limits<int>::max();
      uint16_t best = 0;
      for (std::size_t i = 0; i < palette_.size(); ++i) {
        int dr = r - palette_[i][0];
        int dg = g - palette_[i][1];
        int db = b - palette_[i][2];
        int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;  // a rough weighting by how the eye sees them
        // The strict comparison gives ties and duplicate entries to the lowest index.
        if (distance < bestDistance) {
          bestDistance = distance;
          best = static_cast<uint16_t>(i);
        }
      }
      cached = best;
    }
    return static_cast<uint8_t>(cached);
  }

 private:
  // No palette index can equal this, since a palette holds at most 256 entries.
  static constexpr uint16_t kUnknown = 0xffff;
  const std::vector<std::array<uint8_t, 3>>& palette_;
  std::vector<uint16_t> cache_;
};

inline int clampByte(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

}  // namespace

IndexedImage ColorQuantizer::quantize(const GraphicsImage& image, std::size_t maximumColors, bool dither) {
  if (!image.isConsistent()) {
    throw GraphicsError(GraphicsError::Reason::invalidImage, "The picture's size and buffer disagree.");
  }
  // An index is one byte, hence the upper bound.
  maximumColors = std::clamp<std::size_t>(maximumColors, 2, kMaximumColors);
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  const uint8_t* pixels = image.rgba.data();

  Histogram histogram;
  for (std::size_t i = 0, n = width * height; i < n; ++i) {
    const uint8_t* p = pixels + i * 4;
    uint32_t bin = binOf(p[0], p[1], p[2]);
    histogram.count[bin] += 1;
    histogram.sum[bin][0] += p[0];
    histogram.sum[bin][1] += p[1];
    histogram.sum[bin][2] += p[2];
  }

  IndexedImage result;
  result.width = image.width;
  result.height = image.height;
  result.palette = medianCut(histogram, maximumColors);
  result.indices.resize(width * height);
  NearestColor nearest(result.palette);

  if (!dither) {
    for (std::size_t i = 0, n = width * height; i < n; ++i) {
      const uint8_t* p = pixels + i * 4;
      result.indices[i] = nearest(p[0], p[1], p[2]);
    }
    return result;
  }

  // Errors of this row and the next, in sixteenths, with one spare pixel at either end so the
  // neighbours of the first and last pixel need no test.
  std::vector<int> current((width + 2) * 3, 0);
  std::vector<int> next((width + 2) * 3, 0);
  for (std::size_t y = 0; y < height; ++y) {
    // After the swap this buffer still holds the errors of the row just finished, which must not
    // be counted twice.
    std::fill(next.begin(), next.end(), 0);
    const uint8_t* row = pixels + y * width * 4;
    uint8_t* out = result.indices.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      int* error = &current[(x + 1) * 3];
      int wanted[3];
      // Clamping keeps the value within what binOf accepts. The loss below is measured from the
      // clamped value, so an excess beyond black or white is dropped, not passed on.
      for (int c = 0; c < 3; ++c) wanted[c] = clampByte(row[x * 4 + c] + (error[c] + 8) / 16);
      uint8_t index = nearest(wanted[0], wanted[1], wanted[2]);
      out[x] = index;
      const std::array<uint8_t, 3>& chosen = result.palette[index];
      for (int c = 0; c < 3; ++c) {
        int lost = wanted[c] - chosen[c];
        // The weights 7, 3, 5 and 1 add up to 16, so a loss of 4 sends out 28, 12, 20 and 4
        // sixteenths, 64 in all. Shares landing in the spare pixels or below the last row are
        // lost.
        current[(x + 2) * 3 + c] += lost * 7;
        next[x * 3 + c] += lost * 3;
        next[(x + 1) * 3 + c] += lost * 5;
        next[(x + 2) * 3 + c] += lost;
      }
    }
    std::swap(current, next);
  }
  return result;
}

}  // namespace platform
