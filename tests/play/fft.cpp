#include "play/fft.h"

#include <map>
#include <utility>

namespace sound {

void Fft(std::vector<std::complex<double>>& values) {
  const std::size_t n = values.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i], values[j]);
  }
  // The products written out: std::complex's operator* checks for NaNs at
  // every call, which costs more than the transform itself. The roots of
  // unity for each size are worked out once.
  // roots[half + k] is the k-th root of the stage with blocks of 2 * half.
  static std::map<std::size_t, std::vector<std::complex<double>>> roots_of_size;
  std::vector<std::complex<double>>& roots = roots_of_size[n];
  if (roots.empty()) {
    roots.resize(n);
    for (std::size_t half = 1; half < n; half <<= 1) {
      for (std::size_t k = 0; k < half; ++k) {
        roots[half + k] =
            std::polar(1.0, -kPi * static_cast<double>(k) / static_cast<double>(half));
      }
    }
  }
  for (std::size_t half = 1; half < n; half <<= 1) {
    const std::complex<double>* root = roots.data() + half;
    for (std::size_t start = 0; start < n; start += 2 * half) {
      std::complex<double>* low = values.data() + start;
      std::complex<double>* high = low + half;
      for (std::size_t k = 0; k < half; ++k) {
        const double re = high[k].real() * root[k].real() - high[k].imag() * root[k].imag();
        const double im = high[k].real() * root[k].imag() + high[k].imag() * root[k].real();
        high[k] = {low[k].real() - re, low[k].imag() - im};
        low[k] = {low[k].real() + re, low[k].imag() + im};
      }
    }
  }
}

void InverseFft(std::vector<std::complex<double>>& values) {
  for (auto& value : values) value = std::conj(value);
  Fft(values);
  const auto n = static_cast<double>(values.size());
  for (auto& value : values) value = std::conj(value) / n;
}

}  // namespace sound
