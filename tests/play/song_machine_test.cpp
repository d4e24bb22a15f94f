// The machine a song runs on: its memory, registers and small player as the
// format sets them, its ports, and the songs that never return or stop.
#include "play/song_machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "ay/ay_image.h"
#include "play/song_programs.h"
#include "support/ay_fixture.h"

namespace {

struct Song {
  std::string file;
  ay::TAyImage image;
  explicit Song(std::string bytes) : file(std::move(bytes)) {
    std::optional<ay::TAyImage> read = ay::ReadAyImage(file);
    EXPECT_TRUE(read);
    if (read) image = *read;
  }
};

std::vector<std::int16_t> Render(const Song& song, double seconds,
                                 play::SoundOptions options = {}) {
  options.stereo = play::Stereo::kMono;
  play::SongMachine machine(song.image, song.file, 0, options);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * options.rate));
  machine.Render(samples);
  return samples;
}

double Rms(const std::vector<std::int16_t>& samples, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < samples.size(); ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(samples.size() - from));
}

// Rising zero crossings a second: the frequency of a steady tone.
double Frequency(const std::vector<std::int16_t>& samples, int rate) {
  int crossings = 0;
  const std::size_t from = samples.size() / 4;
  for (std::size_t i = from + 1; i < samples.size(); ++i)
    crossings += samples[i - 1] < 0 && samples[i] >= 0;
  return crossings * rate / static_cast<double>(samples.size() - from);
}

TEST(SongMachine, LaysOutMemoryRegistersAndThePlayerAsTheFormatSays) {
  fixture::TuneDescription tune;
  tune.author = "a";
  fixture::SongDescription song;
  song.name = "s";
  song.stack = 0xC000;
  song.init = 0;  // the first block's address
  song.interrupt = 0x9000;
  song.high_reg_byte = 0x12;
  song.low_reg_byte = 0x34;
  song.blocks = {{0x8000, "one"}, {0x9000, "two"}};
  tune.songs = {song};
  tune.chunks = {{"one", fixture::Counting(16, 0x40)}, {"two", {0xC9}}};
  const fixture::Bytes bytes = fixture::LayOutAy(tune).Build();
  const Song built(std::string(bytes.begin(), bytes.end()));
  play::SongMachine machine(built.image, built.file, 0, {});

  const play::Z80Memory& memory = machine.memory();
  const std::vector<std::uint8_t> player = {0xF3, 0xCD, 0x00, 0x80, 0xED, 0x56, 0xFB,
                                            0x76, 0xCD, 0x00, 0x90, 0x18, 0xF7};
  EXPECT_TRUE(std::equal(player.begin(), player.end(), memory.begin()));
  EXPECT_EQ(memory[0x000D], 0xC9);
  EXPECT_EQ(memory[0x0038], 0xFB);
  EXPECT_EQ(memory[0x00FF], 0xC9);
  EXPECT_EQ(memory[0x0100], 0xFF);
  EXPECT_EQ(memory[0x3FFF], 0xFF);
  EXPECT_EQ(memory[0x4000], 0x00);
  EXPECT_EQ(memory[0x8000], 0x40);
  EXPECT_EQ(memory[0x800F], 0x4F);
  EXPECT_EQ(memory[0x8010], 0x00);
  EXPECT_EQ(memory[0x9000], 0xC9);
  EXPECT_EQ(memory[0xFFFF], 0x00);

  const play::Z80Registers& r = machine.registers();
  EXPECT_EQ(r.a, 0x12);
  EXPECT_EQ(r.f, 0x34);
  for (std::uint16_t pair : {r.bc, r.de, r.hl, r.ix, r.iy, r.af2, r.bc2, r.de2, r.hl2}) {
    EXPECT_EQ(pair, 0x1234);
  }
  EXPECT_EQ(r.i, 3);
  EXPECT_EQ(r.sp, 0xC000);
  EXPECT_EQ(r.pc, 0);
  EXPECT_FALSE(r.iff1);
  EXPECT_EQ(r.im, 0);
}

TEST(SongMachine, WithoutAnInterruptRoutineThePlayerLoopsInIm2) {
  const Song song(songs::AyFile({0xC9}));
  play::SongMachine machine(song.image, song.file, 0, {});
  const std::vector<std::uint8_t> player = {0xF3, 0xCD, 0x00, 0x80, 0xED,
                                            0x5E, 0xFB, 0x76, 0x18, 0xFA};
  EXPECT_TRUE(std::equal(player.begin(), player.end(), machine.memory().begin()));
}

TEST(SongMachine, CallsTheInterruptRoutineFiftyTimesASecond) {
  // The routine counts its calls at #9000.
  const fixture::Bytes code = {0xC9,              // init: RET
                               0x21, 0x00, 0x90,  // interrupt: LD HL,#9000
                               0x34, 0xC9};       // INC (HL); RET
  const Song song(songs::AyFile(code, songs::kCodeAt + 1));
  play::SongMachine machine(song.image, song.file, 0, {});
  std::vector<std::int16_t> second(44100 * 2);
  machine.Render(second);
  // 3,546,900 / 70,908 = 50.02 frames a second; the last may still run.
  EXPECT_NEAR(machine.memory()[0x9000], 50, 1);
}

TEST(SongMachine, ASongWhoseInitNeverReturnsStillPlays) {
  // Sets a tone, then loops for ever with interrupts off.
  const std::pair<int, int> writes[] = {{0, 100}, {7, 0x3E}, {8, 15}};
  fixture::Bytes code = songs::ChipWrites(writes);
  code.back() = 0x18;  // JR $ instead of RET
  code.push_back(0xFE);
  const Song song(songs::AyFile(code));
  const std::vector<std::int16_t> samples = Render(song, 2);
  EXPECT_GT(Rms(samples, samples.size() / 2), 1000);
  EXPECT_NEAR(Frequency(samples, 44100), 1773450.0 / (16 * 100), 5);
}

TEST(SongMachine, AProgramThatStopsGivesSilenceInBoundedTime) {
  const std::pair<int, int> writes[] = {{0, 100}, {7, 0x3E}, {8, 15}};
  struct Case {
    const char* name;
    fixture::Bytes ending;
  };
  const Case cases[] = {
      {"halt with interrupts off", {0xF3, 0x76}},        // DI; HALT
      {"a jump into empty memory", {0xC3, 0x00, 0xC0}},  // JP #C000: NOPs round to the player
  };
  for (const Case& stop : cases) {
    fixture::Bytes code = songs::ChipWrites(writes);
    code.pop_back();
    code.insert(code.end(), stop.ending.begin(), stop.ending.end());
    const Song song(songs::AyFile(code));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::int16_t> samples = Render(song, 60);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5) << stop.name;
    if (std::string(stop.name) == "halt with interrupts off") {
      // Silent after the first frame, up to the high-pass's last breath.
      EXPECT_LT(Rms(samples, 44100), 2) << stop.name;
    }
  }
}

TEST(SongMachine, TheBeeperIsAVoiceOfItsOwn) {
  // Toggles port #FE's bit 4 every 1000 T-states or so, for ever.
  const fixture::Bytes code = {0xF3, 0xAF,              // DI; XOR A
                               0xEE, 0x10, 0xD3, 0xFE,  // loop: XOR #10; OUT (#FE),A
                               0x06, 0x40, 0x10, 0xFE,  // LD B,64; DJNZ $
                               0x18, 0xF6};             // JR loop
  const Song song(songs::AyFile(code));
  const std::vector<std::int16_t> heard = Render(song, 1);
  EXPECT_GT(Rms(heard, 4410), 1000);
  play::SoundOptions muted;
  muted.muted[play::kVoiceBeeper] = true;
  EXPECT_LT(Rms(Render(song, 1, muted), 4410), 1);
}

TEST(SongMachine, TheCpcPortsSwitchTheChipTo1MHz) {
  // Register 0 = 100, 7 = #3E, 8 = 15 through the PPI: #F4 the byte, #F6
  // #C0 to select, #80 to write.
  fixture::Bytes code;
  for (const auto& [reg, value] : {std::pair{0, 100}, std::pair{7, 0x3E}, std::pair{8, 15}}) {
    const fixture::Bytes write = {0x01, 0x00, 0xF4, 0x3E, static_cast<std::uint8_t>(reg),
                                  0xED, 0x79, 0x06, 0xF6, 0x3E,
                                  0xC0, 0xED, 0x79, 0xAF, 0xED,
                                  0x79, 0x06, 0xF4, 0x3E, static_cast<std::uint8_t>(value),
                                  0xED, 0x79, 0x06, 0xF6, 0x3E,
                                  0x80, 0xED, 0x79, 0xAF, 0xED,
                                  0x79};
    code.insert(code.end(), write.begin(), write.end());
  }
  code.push_back(0xC9);
  const Song song(
      songs::AyFile(code, static_cast<std::uint16_t>(songs::kCodeAt + code.size() - 1)));
  EXPECT_NEAR(Frequency(Render(song, 2), 44100), 1000000.0 / (16 * 100), 5);
}

TEST(SongMachine, ASpectrumFileWritingThePpisPortsElsewhereStaysASpectrum) {
  // The chip set through #FFFD/#BFFD, then the same written to the Fuller
  // box's data port, OUT (#5F),A with A = #F4 and #F6: port #F45F, #F65F.
  const std::pair<int, int> writes[] = {{0, 100}, {7, 0x3E}, {8, 15}};
  fixture::Bytes code = songs::ChipWrites(writes);
  code.pop_back();  // its RET
  for (const int value : {0xF4, 0xF6, 0xF4, 0xF6}) {
    const fixture::Bytes fuller = {0x3E, static_cast<std::uint8_t>(value), 0xD3, 0x5F};
    code.insert(code.end(), fuller.begin(), fuller.end());
  }
  code.push_back(0xC9);
  const Song song(
      songs::AyFile(code, static_cast<std::uint16_t>(songs::kCodeAt + code.size() - 1)));
  EXPECT_NEAR(Frequency(Render(song, 2), 44100), 1773450.0 / (16 * 100), 5);
}

TEST(SongMachine, MutedVoicesAndStereoPlaceTheVoices) {
  const std::pair<int, int> writes[] = {{0, 100}, {7, 0x3E}, {8, 15}};  // voice A alone
  const Song song(songs::SteadyChip(writes));
  const auto render = [&song](play::SoundOptions options) {
    play::SongMachine machine(song.image, song.file, 0, options);
    std::vector<std::int16_t> samples(44100 * 2);
    machine.Render(samples);
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;
    for (std::size_t i = 22050; i < samples.size(); i += 2) {
      left.push_back(samples[i]);
      right.push_back(samples[i + 1]);
    }
    return std::pair{Rms(left), Rms(right)};
  };
  const auto [abc_left, abc_right] = render({});
  EXPECT_GT(abc_left, 5 * abc_right);  // A sits left
  play::SoundOptions acb;
  acb.stereo = play::Stereo::kAcb;
  const auto [acb_left, acb_right] = render(acb);
  EXPECT_NEAR(acb_left, abc_left, 1);  // A stays left in acb too
  play::SoundOptions muted;
  muted.muted[play::kVoiceA] = true;
  const auto [muted_left, muted_right] = render(muted);
  EXPECT_LT(muted_left + muted_right, 1);

  // Muted while it plays, and back: from the next sample on.
  play::SoundOptions mono;
  mono.stereo = play::Stereo::kMono;
  play::SongMachine machine(song.image, song.file, 0, mono);
  std::vector<std::int16_t> second(44100);
  machine.Render(second);
  const double heard = Rms(second, 22050);
  // (The high-pass takes a tenth of a second or so to settle after a step.)
  machine.SetMuted({true, false, false, false});
  machine.Render(second);
  EXPECT_LT(Rms(second, 22050), 1);
  machine.SetMuted({});
  machine.Render(second);
  EXPECT_NEAR(Rms(second, 22050), heard, heard / 20);
}

}  // namespace
