// What the page's worker calls: plain JavaScript objects in and out. Texts
// and file contents cross as bytes (Uint8Array), never as decoded text. The
// names of the files tunsnip writes cross as strings of one character a byte
// (U+0000 to U+00FF): a BIN name may end inside a UTF-8 character, and such a
// string costs less than an array for a name. The names the page gives (its
// files' paths) cross as text.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ay/ay_image.h"
#include "batch/batch_report.h"
#include "batch/input_search.h"
#include "ini/ini_vocabulary.h"
#include "stitch/original.h"
#include "stitch/stitch_build.h"
#include "web/take_apart.h"

namespace {

using emscripten::val;

val Bytes(const std::string& bytes) {
  const val view(emscripten::typed_memory_view(
      bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data())));
  return view.call<val>("slice");
}

std::string NameOf(const val& name) {
  std::string bytes;
  for (const wchar_t c : name.as<std::wstring>()) bytes += static_cast<char>(c);
  return bytes;
}

// A C++ exception crosses into JavaScript as an Error with its what(): the
// module stays usable (the stack was unwound) and the worker can say why.
template <typename Call>
val Guarded(Call call) {
  try {
    return call();
  } catch (const std::exception& failure) {
    val::global("Error").new_(std::string(failure.what())).throw_();
  }
  return val::undefined();
}

template <typename T, typename Make>
val ArrayOf(const std::vector<T>& items, Make make) {
  val array = val::array();
  for (const T& item : items) array.call<void>("push", make(item));
  return array;
}

// One file's result as it crosses into JavaScript: JSON text, and every
// byte string it holds in one buffer, named in the text by [offset, length].
// Two values a file, where an object built field by field costs a call each.
class PackedResult {
 public:
  // Where `bytes` lie in the buffer, as JSON.
  std::string Place(const std::string& bytes) {
    const std::string place =
        "[" + std::to_string(buffer_.size()) + "," + std::to_string(bytes.size()) + "]";
    buffer_ += bytes;
    return place;
  }

  val Value(const std::string& json) const {
    val packed = val::object();
    packed.set("json", json);
    packed.set("buffer", Bytes(buffer_));
    return packed;
  }

 private:
  std::string buffer_;
};

template <typename T, typename Write>
std::string JsonList(const std::vector<T>& items, Write write) {
  std::string list = "[";
  for (const T& item : items) list += (list.size() > 1 ? "," : "") + write(item);
  return list + "]";
}

// What a player reads that tunsnip's INI does not hold, as JSON fields: the
// file's versions, and per song its channel map and lengths.
std::string PlayerFields(const ay::TAyImage& image) {
  std::string json = ",\"fileVersion\":" + std::to_string(image.Header.FileVersion) +
                     ",\"playerVersion\":" + std::to_string(image.Header.PlayerVersion) +
                     ",\"songValues\":[";
  for (std::size_t k = 0; k < image.Songs.size(); ++k) {
    const ay::TSongData& data = image.Songs[k].Data;
    json += (k ? "," : "") + std::string("{\"channelMap\":[");
    for (std::size_t c = 0; c < data.ChannelMap.size(); ++c) {
      json += (c ? "," : "") + std::to_string(data.ChannelMap[c]);
    }
    json += "],\"songLength\":" + std::to_string(ay::SwapWord(data.SongLength)) +
            ",\"fadeLength\":" + std::to_string(ay::SwapWord(data.FadeLength)) + "}";
  }
  return json + "]";
}

val PackedTaken(const web::TakenApart& taken, const std::string& out_folder,
                const std::string& input) {
  const batch::InputRecord& record = taken.record;
  PackedResult packed;
  const auto field = [](const char* key, const std::string& value) {
    return std::string(",\"") + key + "\":" + value;
  };
  std::string json = "{\"outcome\":\"" + std::string(batch::OutcomeName(record.outcome)) + "\"";
  json += field("status", std::to_string(record.status));
  json += field("meaning", batch::JsonText(web::MeaningForAnAyFile(record.status)));
  json += field("report", packed.Place(batch::ReportLine(record, out_folder)));
  json += field("console", packed.Place(record.console));
  json += field("author", packed.Place(taken.author));
  json += field("misc", packed.Place(taken.misc));
  json += field("files", JsonList(taken.files, [&packed](const web::OutputFile& file) {
                  return "{\"name\":" + batch::JsonText(file.name) +
                         ",\"bytes\":" + packed.Place(file.bytes) + "}";
                }));
  json += field(
      "songs", JsonList(taken.songs, [&packed](const driver::SongFound& song) {
        const auto number = [](const char* key, unsigned value) {
          return std::string(",\"") + key + "\":" + std::to_string(value);
        };
        return "{\"name\":" + packed.Place(song.name) + number("highRegByte", song.high_reg_byte) +
               number("lowRegByte", song.low_reg_byte) + number("stack", song.stack) +
               number("init", song.init) + number("interrupt", song.interrupt) + ",\"blocks\":" +
               JsonList(song.blocks,
                        [](const driver::PlacedBlock& block) {
                          return "{\"address\":" + std::to_string(block.address) +
                                 ",\"length\":" + std::to_string(block.length) +
                                 ",\"bin\":" + batch::JsonText(block.bin) + "}";
                        }) +
               "}";
      }));
  if (record.outcome == batch::Outcome::kDone) {
    if (const std::optional<ay::TAyImage> image = ay::ReadAyImage(input))
      json += PlayerFields(*image);
  }
  return packed.Value(json + "}");
}

val SaidObject(const common::Said& said) {
  val object = val::object();
  object.set("message", common::MessageLine("tunstitch", said));
  return object;
}

// Paths cross as one text, each ended by a NUL, which no path holds: one
// crossing for a run's thousands.
std::vector<std::string> PathsIn(const std::string& text) {
  std::vector<std::string> paths;
  for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1) {
    paths.push_back(text.substr(at, end - at));
  }
  return paths;
}

// One drop taken apart as tunsnip-batch takes an archive: `tops` are its
// PATHs as given on a command line ("tune.ay", "archive"), `paths` every file
// below them ("archive/Games/Dizzy.ay"), searched as the batch searches a
// folder: the inputs, their folders and the counts of its summary belong to it.
class Batch {
 public:
  // `tops` and `paths`: each path ended by a NUL.
  Batch(const std::string& tops, const std::string& paths) {
    const std::vector<std::string> paths_given = PathsIn(tops);
    // "parts", or the first "parts~N" that is none of the PATHs.
    out_folder_ = batch::FirstFreeName("parts", paths_given);
    // Every path is a file, so none is unreadable.
    batch::SearchInputs(paths_given, batch::ListedTree(PathsIn(paths)),
                        {[this](batch::BatchInput input) { inputs_.push_back(std::move(input)); },
                         [](const common::Failure&) {}});
  }

  std::string outFolder() const { return out_folder_; }

  // The inputs as JSON: [{path, name, folder}], each text's bytes as
  // characters of their numbers, for the worker to read as UTF-8.
  std::string inputs() const {
    std::string json = "[";
    for (const batch::BatchInput& input : inputs_) {
      json += (json.size() > 1 ? ",{\"path\":" : "{\"path\":") + batch::JsonText(input.path) +
              ",\"name\":" + batch::JsonText(input.name) +
              ",\"folder\":" + batch::JsonText(input.folder) + "}";
    }
    return json + "]";
  }

  // Room for the next input's `size` bytes, which JavaScript copies in.
  val inputBuffer(unsigned size) {
    input_.resize(size);
    return val(emscripten::typed_memory_view(size, reinterpret_cast<std::uint8_t*>(input_.data())));
  }

  // The input in the buffer taken apart as input `k`, packed.
  val takeApart(unsigned k) {
    return Guarded([&] {
      const web::TakenApart taken = web::TakeApart(inputs_.at(k), input_);
      counts_.Add(taken.record);
      return PackedTaken(taken, out_folder_, input_);
    });
  }

  std::string summary() const { return counts_.Summary(); }

 private:
  std::string out_folder_;
  std::vector<batch::BatchInput> inputs_;
  std::string input_;
  batch::OutcomeCounts counts_;
};

// A file alone, as tunsnip takes it apart in its own folder.
val TakeApartAlone(const std::string& name, const val& bytes) {
  return Guarded([&] {
    const batch::BatchInput input{name, name, batch::FolderNameFor(name), ""};
    const std::string file = bytes.as<std::string>();
    return PackedTaken(web::TakeApart(input, file), ".", file);
  });
}

// tunstitch's build over the files the page holds, as they lie beside each
// other after tunsnip (a later one of a name in the place of an earlier), the
// original beside the INI where its first line names it.
// The keys whose values neither the INI nor the original gave, so that a new
// file's stand: {file: [key...], songs: [[key...]...]}.
val FellBack(const stitch::TStitchTune& tune) {
  val file = val::array();
  if (!tune.FileVersion) file.call<void>("push", std::string(ini::kFileVersion));
  if (!tune.PlayerVersion) file.call<void>("push", std::string(ini::kPlayerVersion));
  val songs = val::array();
  for (const stitch::TStitchSong& song : tune.Songs) {
    val keys = val::array();
    if (!song.SongLength) keys.call<void>("push", std::string(ini::kSongLength));
    if (!song.FadeLength) keys.call<void>("push", std::string(ini::kFadeLength));
    if (!song.ChannelMap) keys.call<void>("push", std::string(ini::kChannelMap));
    songs.call<void>("push", keys);
  }
  val fell = val::object();
  fell.set("file", file);
  fell.set("songs", songs);
  return fell;
}

// The INI's words the page uses: the keys it writes for the values a player
// reads, and the word for an entry address that stands for no routine.
val IniKeys() {
  val keys = val::object();
  keys.set("newSong", std::string(ini::kNewSong));
  keys.set("dummy", std::string(ini::kDummy));
  keys.set("dummyAddress", ini::kDummyAddress);
  keys.set("file", val::array());
  keys["file"].call<void>("push", std::string(ini::kFileVersion));
  keys["file"].call<void>("push", std::string(ini::kPlayerVersion));
  keys.set("song", val::array());
  keys["song"].call<void>("push", std::string(ini::kSongLength));
  keys["song"].call<void>("push", std::string(ini::kFadeLength));
  keys["song"].call<void>("push", std::string(ini::kChannelMap));
  return keys;
}

val BuildFrom(const val& request) {
  std::map<std::string, std::string> files;
  const std::string ini_name = NameOf(request["ini"]["name"]);
  const std::string ini = files[ini_name] = request["ini"]["bytes"].as<std::string>();
  files[request["original"]["name"].as<std::string>()] =
      request["original"]["bytes"].as<std::string>();
  const auto count = request["bins"]["length"].as<unsigned>();
  for (unsigned k = 0; k < count; ++k) {
    files[NameOf(request["bins"][k]["name"])] = request["bins"][k]["bytes"].as<std::string>();
  }
  const auto read = [&files](const std::string& name) -> common::Result<std::string> {
    const auto found = files.find(name);
    if (found == files.end()) return common::Failure{"", "cannot read " + name + ": no such file"};
    return found->second;
  };
  std::optional<stitch::OriginalFile> original;
  const std::string beside = stitch::OriginalBeside(ini, ini_name);
  if (files.count(beside)) original = stitch::OriginalFile{beside, files.at(beside)};
  std::vector<common::Notice> notices;
  const common::Result<stitch::Description> description = stitch::ReadDescription(
      {ini_name, ini, stitch::OriginalChoice::kBeside, std::move(original), read}, notices);
  const common::Result<std::string> built =
      description.ok() ? stitch::LayOutDescription(description.value())
                       : common::Result<std::string>(description.failure());
  if (built.ok()) {
    if (std::optional<common::Notice> fallen = FallenBackNotice(description.value())) {
      notices.push_back(std::move(*fallen));
    }
  }
  val object = val::object();
  object.set("fellBack", description.ok() ? FellBack(description.value().tune) : val::null());
  object.set("ay", built.ok() ? Bytes(built.value()) : val::null());
  object.set("failure", built.ok() ? val::null() : SaidObject(built.failure()));
  // The line the editor marks: one of its own INI file.
  object.set("line", !built.ok() && built.failure().file == ini_name ? built.failure().line : 0);
  object.set("notices", ArrayOf(notices, SaidObject));
  return object;
}

val Build(const val& request) {
  return Guarded([&] { return BuildFrom(request); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(tunsnip) {
  emscripten::class_<Batch>("Batch")
      .constructor<std::string, std::string>()
      .function("outFolder", &Batch::outFolder)
      .function("inputs", &Batch::inputs)
      .function("inputBuffer", &Batch::inputBuffer)
      .function("takeApart", &Batch::takeApart)
      .function("summary", &Batch::summary);
  emscripten::function("takeApartAlone", &TakeApartAlone);
  emscripten::function("build", &Build);
  emscripten::function("iniKeys", &IniKeys);
}
