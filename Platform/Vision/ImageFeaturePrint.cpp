/*
 * Reduces a picture to 1536 floats that can be compared by distance. The picture is averaged once
 * into a 32 x 32 grid and once into a 17 x 17 grid, whose neighbour differences give two 16 x 16
 * gradients. The three parts are normalised separately and stored in that fixed order, so
 * computeDistance can compare two prints index by index.
 */
#include "Platform/Vision/ImageFeaturePrint.h"

#include <cmath>

namespace platform {
namespace {

// The picture's luminance averaged over a side x side grid of cells (each cell at least one pixel).
std::vector<double> luminanceGrid(const GraphicsImage& image, int side) {
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  std::vector<double> sums(static_cast<std::size_t>(side) * side, 0.0);
  std::vector<int> counts(sums.size(), 0);
  for (int y = 0; y < height; ++y) {
    // Widened to 64 bits before multiplying. With 100 rows and side 32, row 99 falls in cell row
    // 99 * 32 / 100 = 31, so the index stays below side.
    const int cy = static_cast<int>(static_cast<int64_t>(y) * side / height);
    for (int x = 0; x < width; ++x) {
      const int cx = static_cast<int>(static_cast<int64_t>(x) * side / width);
      sums[static_cast<std::size_t>(cy) * side + cx] += image.luminance(x, y);
      ++counts[static_cast<std::size_t>(cy) * side + cx];
    }
  }
  // A picture smaller than the grid leaves cells empty: they take the nearest filled row and column.
  for (int cy = 0; cy < side; ++cy) {
    for (int cx = 0; cx < side; ++cx) {
      const std::size_t i = static_cast<std::size_t>(cy) * side + cx;
      if (counts[i] > 0) {
        sums[i] /= counts[i];
      } else {
        // With 16 rows and side 32, cell row 5 gets no pixel and reads row 5 * 16 / 32 = 2.
        const int y = std::min(height - 1, cy * height / side);
        const int x = std::min(width - 1, cx * width / side);
        sums[i] = image.luminance(x, y);
      }
    }
  }
  return sums;
}

void appendNormalized(std::vector<float>& out, std::vector<double> values) {
  double mean = 0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double norm = 0;
  for (double& v : values) {
    v -= mean;
    norm += v * v;
  }
  norm = std::sqrt(norm);
  // A part without variation, as from a flat picture, becomes zeros instead of being divided by
  // almost nothing.
  for (double v : values) out.push_back(norm > 1e-9 ? static_cast<float>(v / norm) : 0.0f);
}

}  // namespace

std::optional<ImageFeaturePrint> ImageFeaturePrint::make(const GraphicsImage& image) {
  // Sides within the limits keep the grid arithmetic inside int.
  if (!image.isWithinLimits()) return std::nullopt;
  std::vector<float> data;
  appendNormalized(data, luminanceGrid(image, 32));
  // 17 cells a side leave 16 differences in either direction.
  const std::vector<double> coarse = luminanceGrid(image, 17);
  std::vector<double> horizontal, vertical;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      horizontal.push_back(coarse[y * 17 + x + 1] - coarse[y * 17 + x]);
      vertical.push_back(coarse[(y + 1) * 17 + x] - coarse[y * 17 + x]);
    }
  }
  appendNormalized(data, std::move(horizontal));
  appendNormalized(data, std::move(vertical));
  return ImageFeaturePrint(std::move(data));
}

float ImageFeaturePrint::computeDistance(const ImageFeaturePrint& other) const {
  double sum = 0;
  const std::size_t n = std::min(data_.size(), other.data_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double d = data_[i] - other.data_[i];
    sum += d * d;
  }
  // Two unit-length parts differ by at most 4 when squared, so three parts sum to at most 12 and
  // the result to 2.
  return static_cast<float>(std::sqrt(sum / 3.0));
}

}  // namespace platform
