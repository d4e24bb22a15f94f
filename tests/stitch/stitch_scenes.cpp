/*
 * Drives tunstitch in a scratch folder and checks its output by taking the built AY file apart
 * again. BuildAndCompare writes the description files, runs Stitch on t.INI, and hands the
 * resulting t.ay to TakenApart, which runs the program on it in a fresh folder. Both sides drop
 * the INI's first line before their file sets are compared by name and content.
 */
#include "stitch/stitch_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fixture {

void WriteDescription(const ScratchFolder& folder, const std::vector<Song>& songs) {
  for (const auto& [name, bytes] : DescriptionFiles(songs)) folder.Write(name, bytes);
}

// Under wine the path gets backslashes and a Z: drive, so /tmp/s becomes Z:\tmp\s; elsewhere the
// canonical path is returned unchanged.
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
    // The first line of every INI, with its CR LF, is cut, so only the lines after it are
    // compared.
    if (file.ends_with(".INI")) content.erase(0, content.find("\r\n") + 2);
  }
  return files;
}

std::string BuildAndCompare(const std::vector<Song>& songs) {
  ScratchFolder folder;
  WriteDescription(folder, songs);
  const RunResult run = Stitch(folder, {"t.INI"});
  EXPECT_EQ(run.status, 0) << run.errors;
  // The notice must be the only text on standard error; AsPrinted turns its line end into CR LF
  // under wine.
  EXPECT_EQ(run.errors, AsPrinted(NoOriginalNotice("t.INI")));
  EXPECT_EQ(run.console, "");
  auto files = folder.Files();
  const std::string ay = files["t.ay"];
  files.erase("t.ay");
  files["t.INI"].erase(0, files["t.INI"].find("\r\n") + 2);
  const auto again = TakenApart(ay, "t.ay");
  // Names only: the bytes of large blocks would drown the report.
  std::string differing;
  // Names are collected in both directions, so a file missing from either side fails as well as
  // one whose content differs.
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
