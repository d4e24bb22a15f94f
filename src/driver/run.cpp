// The fixed order of a run. The INI file is created before anything of the
// run is printed, and each song's console line comes before its INI lines
// and its blocks: that order decides what a failed run leaves behind.
#include "driver/run.h"

#include <string>

#include "ay/ay_loader.h"
#include "driver/console_text.h"
#include "driver/output_names.h"
#include "export/block_extraction.h"
#include "export/ini_writer.h"
#include "io/file_access.h"

namespace driver {
namespace {

void Print(const std::string& line) { io::WriteLine(io::StandardOutput(), line); }

std::string Shown(const std::string& text) {
  return ShownOnConsole(text, io::StandardOutputIsTerminal());
}

void PrintUsage() {
  Print("    Usage:");
  Print("  tunsnip [ayfilename]");
}

}  // namespace

RunOutcome RunTunsnip(std::span<const std::string_view> arguments, LoadedTune& loaded) {
  if (arguments.size() != 1 || !HasUsableDot(arguments[0])) {
    PrintUsage();
    return RunOutcome::kUsage;
  }
  const std::string argument(arguments[0]);
  SetOutputNames(argument);
  switch (ay::LoadAyFile(argument)) {
    case ay::LoadResult::kNotAy:
      return RunOutcome::kNotAy;
    case ay::LoadResult::kNotEmul:
      return RunOutcome::kNotEmul;
    case ay::LoadResult::kLoaded:
      break;
  }
  loaded.songs = ay::AyHeader().LastSongIndex + 1;
  for (const ay::TSong& song : ay::Songs()) loaded.blocks += song.BlockCount;

  exporter::CreateIniFile(BaseName());
  Print("Author: " + Shown(ay::AuthorText()));
  Print("Misc: " + Shown(ay::MiscText()));
  exporter::WriteIniHeader(argument);
  exporter::ResetWrittenBlocks(Prefix());
  for (int song = 0; song < loaded.songs; ++song) {
    Print("Song #" + std::to_string(song) +
          " Title: " + Shown(*ay::SongNames()[static_cast<std::size_t>(song)]));
    exporter::WriteSongHeader(song);
    exporter::WriteSongSection(song);
  }
  exporter::CloseIniFile();
  ay::CloseAyFile();
  return RunOutcome::kDone;
}

}  // namespace driver
