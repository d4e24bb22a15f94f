#include "stitch/stitch_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fixture {

std::string Filler(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  auto state = static_cast<std::uint32_t>(seed) * 2654435761u;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(1 + (state >> 24) % 255);
  }
  return bytes;
}

void WriteDescription(const ScratchFolder& folder, const std::vector<Song>& songs) {
  std::map<std::string, std::string> names;
  std::string ini =
      ";Tolvane INI file for t.ay\r\nCreator=\"c\"\r\nMisc=\"m\"\r\nStartSong=0\r\n"
      "AllCodeLength=AUTO\r\n";
  for (std::size_t s = 0; s < songs.size(); ++s) {
    ini += "NewSong=This\r\nSongName=\"" + songs[s].name +
           "\"\r\nStack=65280\r\nAReg=0\r\nLowReg=0\r\nJpAddr=32768\r\nIntAddr=DUMMY\r\n";
    for (std::size_t k = 1; k <= songs[s].blocks.size(); ++k) {
      const Block& block = songs[s].blocks[k - 1];
      const std::string fresh = "t_" + std::to_string(s) + "_" + std::to_string(k) + ".BIN";
      const std::string name = names.emplace(block.bytes, fresh).first->second;
      if (name == fresh) folder.Write(name, block.bytes);
      ini += "CodeStartAddr" + std::to_string(k) + "=" + std::to_string(block.address) +
             "\r\nCodeName" + std::to_string(k) + "=" + name + "\r\n";
    }
  }
  folder.Write("t.INI", ini);
}

std::string AsTheProgramNamesIt(const std::filesystem::path& folder) {
  std::string name = std::filesystem::canonical(folder).string();
#ifdef TUNSNIP_UNDER_WINE
  std::replace(name.begin(), name.end(), '/', '\\');
  name.insert(0, "Z:");
#endif
  return name;
}

std::string NoOriginalNotice(const std::string& ini_name) {
  return "tunstitch: " + ini_name +
         ": no original: versions, channel maps, song lengths and fade lengths take a new "
         "file's values; to keep the original's, name it with --original FILE, or set "
         "FileVersion=, PlayerVersion=, ChannelMap=, SongLength= and FadeLength=\n";
}

RunResult Stitch(const ScratchFolder& folder, std::vector<std::string> arguments) {
  RunSetup setup{std::move(arguments)};
  setup.program = Program::kTunstitch;
  return folder.Run(setup);
}

std::map<std::string, std::string> TakenApart(const std::string& ay, const std::string& name) {
  ScratchFolder folder;
  folder.Write(name, ay);
  EXPECT_EQ(folder.Run(name).status, 0);
  std::map<std::string, std::string> files = folder.Files();
  files.erase(name);
  for (auto& [file, content] : files) {
    if (file.ends_with(".INI")) content.erase(0, content.find("\r\n") + 2);
  }
  return files;
}

std::string BuildAndCompare(const std::vector<Song>& songs) {
  ScratchFolder folder;
  WriteDescription(folder, songs);
  const RunResult run = Stitch(folder, {"t.INI"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, AsPrinted(NoOriginalNotice("t.INI")));
  EXPECT_EQ(run.console, "");
  auto files = folder.Files();
  const std::string ay = files["t.ay"];
  files.erase("t.ay");
  files["t.INI"].erase(0, files["t.INI"].find("\r\n") + 2);
  const auto again = TakenApart(ay, "t.ay");
  // Names only: the bytes of large blocks would drown the report.
  std::string differing;
  for (const auto& [name, content] : files) {
    if (!again.count(name) || again.at(name) != content) differing += " " + name;
  }
  for (const auto& [name, content] : again) {
    if (!files.count(name)) differing += " " + name;
  }
  EXPECT_EQ(differing, "") << "files that differ after the round trip";
  return ay;
}

}  // namespace fixture
