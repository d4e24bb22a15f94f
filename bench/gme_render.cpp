// The established player the field uses, libgme, rendering what tunplay's
// benchmark asks of tunplay: the first song of each file, SECONDS long,
// stereo 16-bit at 44,100 Hz, written to standard output.
//
// Usage: gme_render SECONDS FILE...
#include <gme/gme.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const long seconds = std::strtol(argv[1], nullptr, 10);
  constexpr int kRate = 44100;
  std::vector<short> block(4410 * 2);
  for (int i = 2; i < argc; ++i) {
    Music_Emu* emu = nullptr;
    if (gme_open_file(argv[i], &emu, kRate) != nullptr || gme_start_track(emu, 0) != nullptr) {
      std::fprintf(stderr, "gme_render: %s: cannot play\n", argv[i]);
      gme_delete(emu);
      continue;
    }
    for (long tenth = 0; tenth < seconds * 10; ++tenth) {
      gme_play(emu, static_cast<int>(block.size()), block.data());
      std::fwrite(block.data(), sizeof(short), block.size(), stdout);
    }
    gme_delete(emu);
  }
  return 0;
}
