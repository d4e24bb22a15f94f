/*
 * Writes test descriptions in tunsnip's layout: Filler gives zero-free seeded bytes, and
 * DescriptionFiles emits t.INI as CRLF text plus one BIN file per distinct block content.
 */
#include "stitch/description_files.h"

namespace fixture {

std::string Filler(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  auto state = static_cast<std::uint32_t>(seed) * 2654435761u;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte taken modulo 255 is 0..254, so adding 1 keeps every byte in 1..255.
    byte = static_cast<char>(1 + (state >> 24) % 255);
  }
  return bytes;
}

std::map<std::string, std::string> DescriptionFiles(const std::vector<Song>& songs) {
  std::map<std::string, std::string> files;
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
      // emplace keeps an existing entry, so repeated bytes reuse the first block's name and get no
      // second file.
      const std::string name = names.emplace(block.bytes, fresh).first->second;
      if (name == fresh) files[name] = block.bytes;
      ini += "CodeStartAddr" + std::to_string(k) + "=" + std::to_string(block.address) +
             "\r\nCodeName" + std::to_string(k) + "=" + name + "\r\n";
    }
  }
  files["t.INI"] = ini;
  return files;
}

}  // namespace fixture
