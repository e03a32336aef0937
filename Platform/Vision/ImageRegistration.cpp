#include "Platform/Vision/ImageRegistration.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::ImageRegistration {
namespace {

// FFTW's planner is not thread-safe; executing a plan is.
std::mutex plannerLock;

struct FFTWFree {
  void operator()(void* memory) const { fftw_free(memory); }
};

int paddedSize(int size) {
  int n = 1;
  while (n < size) n *= 2;
  return n;
}

// Luminance with its mean removed, under a Hann window so that the picture's edges do not dominate.
void fillWindowed(const GraphicsImage& image, fftw_complex* out, int width, int height) {
  const int imageWidth = static_cast<int>(image.width);
  const int imageHeight = static_cast<int>(image.height);
  double mean = 0;
  for (int y = 0; y < imageHeight; ++y) {
    for (int x = 0; x < imageWidth; ++x) mean += image.luminance(x, y);
  }
  mean /= static_cast<double>(imageWidth) * imageHeight;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < count; ++i) out[i][0] = out[i][1] = 0;
  for (int y = 0; y < imageHeight; ++y) {
    const double wy = imageHeight > 1 ? 0.5 - 0.5 * std::cos(2 * M_PI * y / (imageHeight - 1)) : 1;
    for (int x = 0; x < imageWidth; ++x) {
      const double wx = imageWidth > 1 ? 0.5 - 0.5 * std::cos(2 * M_PI * x / (imageWidth - 1)) : 1;
      out[static_cast<std::size_t>(y) * width + x][0] = (image.luminance(x, y) - mean) * wx * wy;
    }
  }
}

}  // namespace

std::optional<Translation> translationalOffset(const GraphicsImage& from, const GraphicsImage& to) {
  // Sides within the limits keep the padded sizes inside int.
  if (!from.isWithinLimits() || !to.isWithinLimits()) return std::nullopt;
  const int width = paddedSize(static_cast<int>(std::max(from.width, to.width)));
  const int height = paddedSize(static_cast<int>(std::max(from.height, to.height)));
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::unique_ptr<fftw_complex, FFTWFree> a(fftw_alloc_complex(count));
  std::unique_ptr<fftw_complex, FFTWFree> b(fftw_alloc_complex(count));
  if (!a || !b) return std::nullopt;
  fftw_plan forwardA, forwardB, inverse;
  {
    std::lock_guard lock(plannerLock);
    forwardA = fftw_plan_dft_2d(height, width, a.get(), a.get(), FFTW_FORWARD, FFTW_ESTIMATE);
    forwardB = fftw_plan_dft_2d(height, width, b.get(), b.get(), FFTW_FORWARD, FFTW_ESTIMATE);
    inverse = fftw_plan_dft_2d(height, width, a.get(), a.get(), FFTW_BACKWARD, FFTW_ESTIMATE);
  }
  fillWindowed(from, a.get(), width, height);
  fillWindowed(to, b.get(), width, height);
  fftw_execute(forwardA);
  fftw_execute(forwardB);
  // Cross-power spectrum of `to` against `from`, normalised: its inverse peaks at the displacement.
  double energy = 0;
  std::size_t usedBins = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::complex<double> fa(a.get()[i][0], a.get()[i][1]);
    const std::complex<double> fb(b.get()[i][0], b.get()[i][1]);
    std::complex<double> r = fb * std::conj(fa);
    const double magnitude = std::abs(r);
    energy += magnitude;
    usedBins += magnitude > 1e-12 ? 1 : 0;
    r = magnitude > 1e-12 ? r / magnitude : std::complex<double>(0, 0);
    a.get()[i][0] = r.real();
    a.get()[i][1] = r.imag();
  }
  fftw_execute(inverse);
  {
    std::lock_guard lock(plannerLock);
    fftw_destroy_plan(forwardA);
    fftw_destroy_plan(forwardB);
    fftw_destroy_plan(inverse);
  }
  if (energy <= 1e-9) return std::nullopt;

  std::size_t best = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (a.get()[i][0] > a.get()[best][0]) best = i;
  }
  // The peak over the bins that took part is 1 for a pure circular shift and near 0 for pictures that
  // share nothing: below the threshold the peak is noise, not a displacement.
  const double correlation = a.get()[best][0] / static_cast<double>(usedBins);
  if (!(correlation >= minimumCorrelation)) return std::nullopt;
  const int px = static_cast<int>(best % width);
  const int py = static_cast<int>(best / width);
  auto value = [&](int x, int y) {
    x = (x + width) % width;
    y = (y + height) % height;
    return a.get()[static_cast<std::size_t>(y) * width + x][0];
  };
  // A parabola through the peak and its neighbours places it between pixels.
  auto refine = [](double left, double centre, double right) {
    const double denominator = left - 2 * centre + right;
    if (std::abs(denominator) < 1e-12) return 0.0;
    return std::clamp(0.5 * (left - right) / denominator, -0.5, 0.5);
  };
  double dx = px + refine(value(px - 1, py), value(px, py), value(px + 1, py));
  double dy = py + refine(value(px, py - 1), value(px, py), value(px, py + 1));
  if (dx > width / 2.0) dx -= width;
  if (dy > height / 2.0) dy -= height;
  // Rows grow downwards; the answer's y grows upwards.
  return Translation{dx, -dy};
}

}  // namespace platform::ImageRegistration
