// A radix-2 FFT for the tests that look at what tunplay's samples sound
// like.
#pragma once

#include <complex>
#include <vector>

namespace sound {

inline constexpr double kPi = 3.14159265358979323846;

// In place; the size a power of two.
void Fft(std::vector<std::complex<double>>& values);

// The inverse, scaled so that Fft then InverseFft gives the values back.
void InverseFft(std::vector<std::complex<double>>& values);

}  // namespace sound
