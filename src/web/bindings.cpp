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

#include "batch/batch_report.h"
#include "batch/input_search.h"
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

// A name's bytes as one character each (std::wstring is UTF-32 here).
std::wstring NameString(const std::string& bytes) {
  std::wstring name;
  for (const char c : bytes) name += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return name;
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

val FileObject(const web::OutputFile& file) {
  val object = val::object();
  object.set("name", NameString(file.name));
  object.set("bytes", Bytes(file.bytes));
  return object;
}

val SongObject(const driver::SongFound& song) {
  val object = val::object();
  object.set("name", Bytes(song.name));
  object.set("highRegByte", song.high_reg_byte);
  object.set("lowRegByte", song.low_reg_byte);
  object.set("stack", song.stack);
  object.set("init", song.init);
  object.set("interrupt", song.interrupt);
  object.set("blocks", ArrayOf(song.blocks, [](const driver::PlacedBlock& block) {
               val placed = val::object();
               placed.set("address", block.address);
               placed.set("length", block.length);
               placed.set("bin", NameString(block.bin));
               return placed;
             }));
  return object;
}

val SaidObject(const common::Said& said) {
  val object = val::object();
  object.set("message", common::MessageLine("tunstitch", said));
  return object;
}

val InputObject(const batch::BatchInput& input) {
  val object = val::object();
  object.set("path", input.path);
  object.set("name", input.name);
  object.set("folder", input.folder);
  return object;
}

val TakenObject(const web::TakenApart& taken, const std::string& out_folder) {
  const batch::InputRecord& record = taken.record;
  val object = val::object();
  object.set("input", InputObject(record.input));
  object.set("outcome", std::string(batch::OutcomeName(record.outcome)));
  object.set("status", record.status);
  object.set("meaning", web::MeaningForAnAyFile(record.status));
  object.set("console", Bytes(record.console));
  object.set("report", batch::ReportLine(record, out_folder));
  object.set("files", ArrayOf(taken.files, FileObject));
  object.set("author", Bytes(taken.author));
  object.set("misc", Bytes(taken.misc));
  object.set("songs", ArrayOf(taken.songs, SongObject));
  return object;
}

// One drop taken apart as tunsnip-batch takes an archive: `tops` are its
// PATHs as given on a command line ("tune.ay", "archive"), `paths` every file
// below them ("archive/Games/Dizzy.ay"), searched as the batch searches a
// folder: the inputs, their folders and the counts of its summary belong to it.
class Batch {
 public:
  Batch(const val& tops, const val& paths) {
    const std::vector<std::string> paths_given = emscripten::vecFromJSArray<std::string>(tops);
    // "parts", or the first "parts~N" that is none of the PATHs.
    out_folder_ = batch::FirstFreeName("parts", paths_given);
    // Every path is a file, so none is unreadable.
    batch::SearchInputs(paths_given,
                        batch::ListedTree(emscripten::vecFromJSArray<std::string>(paths)),
                        {[this](batch::BatchInput input) { inputs_.push_back(std::move(input)); },
                         [](const common::Failure&) {}});
  }

  std::string outFolder() const { return out_folder_; }

  val paths() const {
    return ArrayOf(inputs_, [](const batch::BatchInput& input) { return input.path; });
  }

  val input(unsigned k) const { return InputObject(inputs_.at(k)); }

  val takeApart(unsigned k, const val& bytes) {
    return Guarded([&] {
      const web::TakenApart taken = web::TakeApart(inputs_.at(k), bytes.as<std::string>());
      counts_.Add(taken.record);
      return TakenObject(taken, out_folder_);
    });
  }

  std::string summary() const { return counts_.Summary(); }

 private:
  std::string out_folder_;
  std::vector<batch::BatchInput> inputs_;
  batch::OutcomeCounts counts_;
};

// A file alone, as tunsnip takes it apart in its own folder.
val TakeApartAlone(const std::string& name, const val& bytes) {
  return Guarded([&] {
    const batch::BatchInput input{name, name, batch::FolderNameFor(name), ""};
    return TakenObject(web::TakeApart(input, bytes.as<std::string>()), ".");
  });
}

// tunstitch's build over the files the page holds, as they lie beside each
// other after tunsnip (a later one of a name in the place of an earlier), the
// original beside the INI where its first line names it.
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
  const common::Result<std::string> built = stitch::BuildAyFile(
      {ini_name, ini, stitch::OriginalChoice::kBeside, std::move(original), read}, notices);
  val object = val::object();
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
      .constructor<val, val>()
      .function("outFolder", &Batch::outFolder)
      .function("paths", &Batch::paths)
      .function("input", &Batch::input)
      .function("takeApart", &Batch::takeApart)
      .function("summary", &Batch::summary);
  emscripten::function("takeApartAlone", &TakeApartAlone);
  emscripten::function("build", &Build);
}
