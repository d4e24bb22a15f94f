// Writes seed inputs for the fuzzers, made by the test fixture builder: the
// sample tune and files that reach the loader's and extraction's odd corners
// for tunsnip's; INI descriptions, as tunsnip writes them and as a person
// edits them, for tunstitch's.
//
// Usage: make_fuzz_seeds <AY folder> <INI folder>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "support/scenes.h"

namespace {

using namespace fixture;

void Save(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_fuzz_seeds <AY folder> <INI folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::filesystem::path ini_folder = argv[2];
  std::filesystem::create_directories(ini_folder);
  std::ofstream(ini_folder / "sample.INI", std::ios::binary) << SampleTuneIni();
  // Block files named by size, so that the fuzzer reaches the layout's limits.
  std::ofstream(ini_folder / "edited.INI", std::ios::binary)
      << "; edited by hand\nCreator = \"x\"\nmisc=plain text\nSTARTSONG=$01\n\n"
         "NewSong=This\nSongName=\"one\r\ntwo\"\nStack=#FF00\nAReg=0x1\nLowReg=2\n"
         "JpAddr=DUMMY\nIntAddr=32768\nSongLength=9000\nFadeLength=50\n"
         "CodeStartAddr1=32768\nCodeName1=a30000.BIN\nCodeStartAddr2=1\nCodeName2=b0.BIN\n"
         "CodeStartAddr3=40000\nCodeName3=a30000.BIN\nCodeStartAddr4=2\nCodeName4=c25000.BIN\n"
         "NewSong=This\nSongName=\"\"\nStack=0\nAReg=0\nLowReg=0\nJpAddr=0\nIntAddr=0\n"
         "CodeStartAddr1=3\nCodeName1=c25000.BIN\nCodeStartAddr2=4\nCodeName2=d9000.BIN";

  // Byte 1 stands for a double quote and a line end in the fuzzer's texts.
  std::ofstream(ini_folder / "quotes.INI", std::ios::binary)
      << "Creator=\"a\x01Misc=\"b\"\r\nMisc=\"\x01\"\r\nNewSong=This\r\n"
         "SongName=\"x\x01;yz\"\r\nStack=0\r\nAReg=0\r\nLowReg=0\r\nJpAddr=0\r\nIntAddr=0\r\n"
         "NewSong=This\r\nSongName=\"q\x01SongLength=100\r\n;\"\r\nStack=0\r\nAReg=0\r\n"
         "LowReg=0\r\nJpAddr=0\r\nIntAddr=0\r\nCodeStartAddr1=1\r\nCodeName1=a9.BIN\r\n";

  Save(folder, "sample.ay", LayOutAy(SampleTune()).Build());

  TuneDescription cuts;
  cuts.chunks = {{"big", Counting(300)}, {"empty", {}}};
  cuts.songs = {
      SongDescription{
          .name = "cuts",
          .stack = 27,
          .interrupt = 27,
          .high_reg_byte = 1,
          .low_reg_byte = 2,
          .blocks = {BlockDescription{.address = 0xFF00, .chunk = "big", .length = 0x300},
                     BlockDescription{.address = 0xFFFF, .chunk = "big", .length = 0xFFFF},
                     BlockDescription{.address = 0x4000, .chunk = "big", .length = 10},
                     BlockDescription{.address = 0x100, .chunk = "empty"}}},
      SongDescription{.name = "none"}};
  Save(folder, "cuts.ay", LayOutAy(cuts).Build());

  TuneDescription many;
  many.chunks = {{"c", Counting(4)}};
  for (int i = 0; i < 256; ++i)
    many.songs.push_back(SongDescription{.name = "s", .blocks = {{0x8000, "c"}}});
  Save(folder, "many.ay", LayOutAy(many).Build());

  ByteLayout shared = LayOutAy(SampleTune());
  shared.PointAt("NameRef1", "author").PointAt("PointsRef1", "points0").Set("BlockDataRef1.2", -50);
  Save(folder, "bent.ay", shared.Build());

  ByteLayout past_end = LayOutAy(SampleTune());
  past_end.Set("BlockDataRef0.2", 32767);
  Save(folder, "past_end.ay", past_end.Build());
  return 0;
}
