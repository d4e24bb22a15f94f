// Writes the INI description. Every failure ends the run (the file access
// does that); the file then holds only whole 128-byte pieces of its text.
#include "export/ini_writer.h"

#include <cstdint>

#include "ay/song_model.h"
#include "export/block_extraction.h"
#include "ini/ini_vocabulary.h"
#include "io/file_access.h"
#include "io/per_thread.h"

namespace exporter {
namespace {

struct IniState {
  // Open from CreateIniFile to CloseIniFile.
  io::TextFile IniFile;
};

io::TextFile& IniFile() { return io::PerThread<IniState>::Current().IniFile; }

void Line(const std::string& text) { io::WriteLine(IniFile(), text); }

std::string Numbered(std::string_view key, int k) { return std::string(key) + std::to_string(k); }

}  // namespace

void CreateIniFile(const std::string& base_name) { io::CreateText(IniFile(), base_name + ".INI"); }

void WriteIniHeader(const std::string& argument) {
  Line(std::string(ini::kFirstLine) + argument);
  Line(ini::KeyLine(ini::kCreator, ini::Quoted(ay::AuthorText())));
  Line(ini::KeyLine(ini::kMisc, ini::Quoted(ay::MiscText())));
  Line(ini::KeyLine(ini::kStartSong, std::to_string(ay::AyHeader().FirstSong)));
  Line(ini::KeyLine(ini::kAllCodeLength, ini::kAuto));
}

void WriteSongHeader(int song) {
  Line(ini::KeyLine(ini::kNewSong, ini::kThis));
  Line(ini::KeyLine(ini::kSongName, ini::Quoted(*ay::SongNames()[static_cast<std::size_t>(song)])));
}

void WriteSongSection(int song) {
  const ay::TSong& entry = ay::Songs()[static_cast<std::size_t>(song)];
  Line(ini::KeyLine(ini::kStack, std::to_string(entry.StackAddr)));
  Line(ini::KeyLine(ini::kAReg, std::to_string(entry.HighRegByte)));
  Line(ini::KeyLine(ini::kLowReg, std::to_string(entry.LowRegByte)));
  Line(ini::KeyLine(ini::kJpAddr, ini::AddressText(entry.InitAddr)));
  Line(ini::KeyLine(ini::kIntAddr, ini::AddressText(entry.InterruptAddr)));
  for (int k = 1; k <= entry.BlockCount; ++k) {
    io::WriteText(IniFile(), ini::KeyLine(Numbered(ini::kCodeStartAddr, k), ""));
    Line(std::to_string(entry.Blocks->BlockAddrs[static_cast<std::size_t>(k - 1)]));
    // After the whole address line, before the name line: the BIN file may be
    // written here.
    const std::string bin_name = ResolveBlockFile(song, k);
    Line(ini::KeyLine(Numbered(ini::kCodeName, k), bin_name));
  }
}

void CloseIniFile() { io::CloseFile(IniFile()); }

}  // namespace exporter
