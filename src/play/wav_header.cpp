/*
 * Writes the 44-byte RIFF header for 16-bit PCM, each field little-endian byte by byte so the
 * host's byte order does not matter, and gives the largest sample count whose sizes still fit the
 * header's 32-bit fields.
 */
#include "play/wav_header.h"

#include <limits>

namespace play {
namespace {

void Little(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::uint64_t MostWavSamples(int channels) {
  // The RIFF size counts all but its first 8 bytes, so the data may take 4,294,967,295 - 36 bytes;
  // in stereo that is 1,073,741,814 frames.
  const std::uint64_t most_data = std::numeric_limits<std::uint32_t>::max() - (kWavHeaderBytes - 8);
  return most_data / (2 * static_cast<std::uint64_t>(channels));
}

std::string WavHeader(int channels, int rate, std::uint64_t samples) {
  const std::uint64_t frame = 2 * static_cast<std::uint64_t>(channels);
  const std::uint64_t data = samples * frame;
  std::string header = "RIFF";
  Little(header, data + kWavHeaderBytes - 8, 4);
  header += "WAVEfmt ";
  Little(header, 16, 4);  // the format chunk's size
  Little(header, 1, 2);   // PCM
  Little(header, static_cast<std::uint64_t>(channels), 2);
  Little(header, static_cast<std::uint64_t>(rate), 4);
  Little(header, static_cast<std::uint64_t>(rate) * frame, 4);
  Little(header, frame, 2);
  Little(header, 16, 2);  // bits per sample
  header += "data";
  Little(header, data, 4);
  return header;
}

}  // namespace play
