// The listing: instructions as the emulator decodes them, written as
// assemblers write them, checked by hand on every prefix and against
// Debian's z80dasm on the player code of every corpus song; and the code a
// song runs, found by following its calls and jumps.
#include "play/z80_listing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "ay/ay_image.h"
#include "ay/byte_order.h"

namespace {

namespace fs = std::filesystem;

// Returns a zeroed memory with bytes placed from address on; the 16-bit cast wraps addresses past
// 0xFFFF back to 0.
play::Z80Memory MemoryWith(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
  play::Z80Memory memory{};
  for (std::size_t k = 0; k < bytes.size(); ++k)
    memory[static_cast<std::uint16_t>(address + k)] = bytes[k];
  return memory;
}

TEST(Z80Listing, WritesEachKindOfInstruction) {
  // Every case is decoded at 0x8000, so relative targets are fixed: JR with FE (-2) lands on
  // 0x8000 itself, and DJNZ with F0 (-16) lands on 0x8002 - 16 = 0x7FF2.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{0x3E, 0x05}, "ld a,005h"},
      {{0xDD, 0x7E, 0xFB}, "ld a,(ix-005h)"},
      {{0xFD, 0x36, 0x02, 0x7F}, "ld (iy+002h),07fh"},
      {{0xDD, 0x66, 0x01}, "ld h,(ix+001h)"},
      {{0xDD, 0x64}, "ld ixh,ixh"},
      {{0xFD, 0x2E, 0x05}, "ld iyl,005h"},
      {{0x18, 0xFE}, "jr 08000h"},
      {{0x10, 0xF0}, "djnz 07ff2h"},
      {{0x38, 0x02}, "jr c,08004h"},
      {{0xCD, 0x34, 0x12}, "call 01234h"},
      {{0xC4, 0x34, 0x12}, "call nz,01234h"},
      {{0xE9}, "jp (hl)"},
      {{0xFD, 0xE9}, "jp (iy)"},
      {{0xCF}, "rst 8"},
      {{0xFF}, "rst 38h"},
      {{0xED, 0xB0}, "ldir"},
      {{0xED, 0xAB}, "outd"},
      {{0xED, 0x5E}, "im 2"},
      {{0xED, 0x70}, "in f,(c)"},
      {{0xED, 0x71}, "out (c),0"},
      {{0xED, 0x43, 0x00, 0xC0}, "ld (0c000h),bc"},
      {{0xED, 0x4D}, "reti"},
      {{0xED, 0x57}, "ld a,i"},
      {{0xED, 0x00}, "defb 0edh,000h"},
      {{0xCB, 0x30}, "sli b"},
      {{0xCB, 0x7E}, "bit 7,(hl)"},
      {{0xDD, 0xCB, 0x02, 0x06}, "rlc (ix+002h)"},
      {{0xFD, 0xCB, 0x01, 0x10}, "rl (iy+001h),b"},
      {{0xDD, 0xCB, 0x05, 0x47}, "bit 0,(ix+005h)"},
      {{0xDD, 0xCB, 0xFF, 0xC7}, "set 0,(ix-001h),a"},
      {{0xDD, 0xDD, 0x21}, "defb 0ddh"},
      {{0x08}, "ex af,af'"},
      {{0xD3, 0xFE}, "out (0feh),a"},
      {{0x2A, 0x00, 0x90}, "ld hl,(09000h)"},
      {{0xDD, 0x22, 0x00, 0x90}, "ld (09000h),ix"},
      {{0xFD, 0xE5}, "push iy"},
      {{0xF1}, "pop af"},
      {{0xD6, 0x10}, "sub 010h"},
      {{0xDD, 0x9E, 0x03}, "sbc a,(ix+003h)"},
  };
  for (const auto& [bytes, text] : cases) {
    const play::Z80Instruction instruction =
        play::DecodeInstruction(MemoryWith(0x8000, bytes), 0x8000);
    EXPECT_EQ(instruction.text, text);
    // The length is the whole byte list, except for DD DD: a DD followed by another prefix is
    // listed alone as one byte.
    EXPECT_EQ(instruction.length,
              text.starts_with("defb 0ddh") ? 1 : static_cast<int>(bytes.size()))
        << text;
  }
}

TEST(Z80Listing, FollowsCallsAndJumpsFromTheEntryPoints) {
  // entry: CALL sub; JR over; two bytes of data; over: RET; sub: RET
  const play::Z80Memory memory =
      MemoryWith(0x8000, {0xCD, 0x08, 0x80, 0x18, 0x02, 0xFF, 0xFF, 0xC9, 0xC9, 0x00});
  // CodeFrom follows control flow from the entry points: it reaches the call target 0x8008 and the
  // jump target 0x8007, skips the two data bytes at 0x8005, and decodes nothing past a RET.
  const std::vector<play::Z80Instruction> code = play::CodeFrom(memory, {0x8000});
  std::vector<std::uint16_t> addresses;
  for (const play::Z80Instruction& instruction : code) addresses.push_back(instruction.address);
  EXPECT_EQ(addresses, (std::vector<std::uint16_t>{0x8000, 0x8003, 0x8007, 0x8008}));
  // The expected text has a label line before each labelled address, and a blank line both where
  // bytes are skipped and before the sub label.
  EXPECT_EQ(play::ListingText(memory, code, {{0x8000, "init"}, {0x8008, "sub"}}),
            "init:\n"
            "8000  CD 08 80      call 08008h\n"
            "8003  18 02         jr 08007h\n"
            "\n"
            "8007  C9            ret\n"
            "\n"
            "sub:\n"
            "8008  C9            ret\n");
}

// What z80dasm writes, as the listing writes it: its relative jumps as
// their targets, "& ld r,(ix+d)" as the register after the operand (none
// for BIT, which loads nothing), its blanks as one space.
std::string LikeOurs(const std::string& line, std::uint16_t address) {
  std::string text;
  // Collapses runs of spaces and tabs into one space and drops leading ones, so z80dasm's
  // tab-aligned columns compare with the listing's single spaces.
  for (const char c : line) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && (text.empty() || text.back() == ' ')) continue;
    text += blank ? ' ' : c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // z80dasm writes relative targets as $ with a signed offset; the offset is parsed from its sign,
  // with the digits starting at dollar + 2, then added to the address and written as five hex
  // digits and h. For example, "$+4" at 0x8000 becomes 08004h.
  const std::size_t dollar = text.find('$');
  if (dollar != std::string::npos) {
    std::size_t end = dollar + 2;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    char target[8];
    std::snprintf(target, sizeof target, "%05xh",
                  (address + std::stoi(text.substr(dollar + 1, end - dollar - 1))) & 0xFFFF);
    text = text.substr(0, dollar) + target + text.substr(end);
  }
  // The register named after " & ld " runs up to the next comma and is appended as a last operand,
  // giving for example "rl (iy+001h),b"; for BIT only the text before the & is kept.
  const std::size_t also = text.find(" & ld ");
  if (also != std::string::npos) {
    const std::string reg = text.substr(also + 6, text.find(',', also) - also - 6);
    text = text.substr(0, also) + (text.starts_with("bit") ? "" : "," + reg);
  }
  return text;
}

TEST(Z80Listing, WritesThePlayerCodeOfEveryCorpusSongAsZ80dasmDoes) {
  // Skips rather than fails when z80dasm or the corpus is absent.
  if (std::system("command -v z80dasm > /dev/null") != 0)
    GTEST_SKIP() << "no z80dasm (apt-get install z80dasm)";
  if (!fs::is_directory(TUNSNIP_CORPUS_DIR))
    GTEST_SKIP() << "no AY corpus at " << TUNSNIP_CORPUS_DIR;
  // The scratch folder is named by process id, so concurrent runs do not share block.bin.
  const fs::path scratch = fs::temp_directory_path() / ("z80dasm-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  std::set<std::string> seen;
  int blocks = 0;
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(TUNSNIP_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    const std::optional<ay::TAyImage> image = ay::ReadAyImage(file);
    if (!image) continue;
    for (const ay::TImageSong& song : image->Songs) {
      if (song.Blocks.empty()) continue;
      // The init address is stored in the other byte order and is swapped; zero means the song
      // starts at its first block.
      std::uint16_t init = ay::SwapWord(song.Points.InitAddr);
      if (init == 0) init = song.Blocks.front().Address;
      for (const ay::TImageBlock& block : song.Blocks) {
        // Only the block holding the init address is taken as the player's code.
        if (init < block.Address || init >= block.Address + block.Length) continue;
        // The player's block, its first 2 KB, from where it loads.
        const std::string bytes = file.substr(static_cast<std::size_t>(block.Offset),
                                              std::min<std::size_t>(block.Length, 2048));
        // The key is the load address plus the bytes, so a player shared by several songs or files
        // is disassembled only once.
        if (!seen.insert(std::to_string(block.Address) + bytes).second) continue;
        ++blocks;
        const fs::path bin = scratch / "block.bin";
        std::ofstream(bin, std::ios::binary) << bytes;
        char command[256];
        std::snprintf(command, sizeof command, "z80dasm -u -a -g 0x%04x %s 2>/dev/null",
                      block.Address, bin.c_str());
        // A failed popen gives no lines; the map then stays empty, and nothing from this block is
        // compared.
        FILE* pipe = popen(command, "r");
        std::map<std::uint16_t, std::string> theirs;
        char line[512];
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
          std::string text(line);
          const std::size_t comment = text.rfind(";");
          // Only tab-indented lines with a ';' comment hold an instruction; the hex after the last
          // ';' is taken as its address.
          if (text.empty() || text[0] != '\t' || comment == std::string::npos) continue;
          const auto address =
              static_cast<std::uint16_t>(std::stoul(text.substr(comment + 1), nullptr, 16));
          text = text.substr(1, comment - 1);
          if (text.starts_with("defb")) continue;  // no instruction to z80dasm
          theirs[address] = LikeOurs(text, address);
        }
        if (pipe != nullptr) pclose(pipe);
        play::Z80Memory memory{};
        // The block sits at its own load address, so absolute operands and jump targets decode as
        // they do for z80dasm.
        std::copy(bytes.begin(), bytes.end(), memory.begin() + block.Address);
        // Decodes linearly from the block's start, one instruction after another, and compares
        // only where z80dasm also starts an instruction at that address.
        for (std::size_t at = block.Address; at < block.Address + bytes.size();) {
          const play::Z80Instruction ours =
              play::DecodeInstruction(memory, static_cast<std::uint16_t>(at));
          const auto found = theirs.find(static_cast<std::uint16_t>(at));
          // The last instruction may run past the bytes z80dasm was given.
          if (found != theirs.end() &&
              at + static_cast<std::size_t>(ours.length) <= block.Address + bytes.size()) {
            EXPECT_EQ(ours.text, found->second) << entry.path().filename() << " at " << at;
            ++compared;
          }
          at += static_cast<std::size_t>(ours.length);
        }
      }
    }
  }
  fs::remove_all(scratch);
  std::printf("%d player blocks, %d instructions compared\n", blocks, compared);
  // More than 1000 instructions are required, so a corpus that yields almost nothing cannot pass
  // unnoticed.
  EXPECT_GT(compared, 1000);
}

}  // namespace
