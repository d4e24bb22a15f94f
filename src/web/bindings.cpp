// What the page's worker calls: plain JavaScript objects in and out. Texts
// and file contents cross as bytes (Uint8Array), never as decoded text. The
// names of the files tunsnip writes cross as strings of one character a byte
// (U+0000 to U+00FF): a BIN name may end inside a UTF-8 character, and such a
// string costs less than an array for a name. The names the page gives (its
// files' paths) cross as text.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "batch/batch_report.h"
#include "web/build.h"
#include "web/plan.h"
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

val TakenObject(const web::TakenApart& taken, const std::string& out_folder) {
  const batch::InputRecord& record = taken.record;
  val object = val::object();
  object.set("input", val::object());
  object["input"].set("path", record.input.path);
  object["input"].set("name", record.input.name);
  object["input"].set("folder", record.input.folder);
  object.set("outcome", std::string(batch::OutcomeName(record.outcome)));
  object.set("status", record.status);
  object.set("statusWords", batch::StatusInWords(record.status, web::LinuxWords));
  object.set("console", Bytes(record.console));
  object.set("said", record.outcome == batch::Outcome::kDone
                         ? std::string()
                         : batch::NotTakenApart(record, web::LinuxWords));
  object.set("report", batch::ReportLine(record, out_folder));
  object.set("files", ArrayOf(taken.files, FileObject));
  object.set("author", Bytes(taken.author));
  object.set("misc", Bytes(taken.misc));
  object.set("songs", ArrayOf(taken.songs, SongObject));
  return object;
}

// One drop taken apart as tunsnip-batch takes an archive: its plan, and the
// counts of its summary, belong to it.
class Batch {
 public:
  explicit Batch(const val& paths)
      : plan_(web::PlanBatch(emscripten::vecFromJSArray<std::string>(paths))) {}

  std::string outFolder() const { return plan_.out_folder; }

  val paths() const {
    return ArrayOf(plan_.inputs, [](const batch::BatchInput& input) { return input.path; });
  }

  val takeApart(unsigned k, const val& bytes) {
    const web::TakenApart taken = web::TakeApart(plan_.inputs.at(k), bytes.as<std::string>());
    counts_.Add(taken.record);
    return TakenObject(taken, plan_.out_folder);
  }

  std::string summary() const { return counts_.Summary(); }

 private:
  web::BatchPlan plan_;
  batch::OutcomeCounts counts_;
};

// A file alone, as tunsnip takes it apart in its own folder.
val TakeApartAlone(const std::string& name, const val& bytes) {
  const batch::BatchInput input{name, name, batch::FolderNameFor(name), ""};
  return TakenObject(web::TakeApart(input, bytes.as<std::string>()), ".");
}

val Build(const val& request) {
  std::vector<web::OutputFile> bins;
  const auto count = request["bins"]["length"].as<unsigned>();
  for (unsigned k = 0; k < count; ++k) {
    bins.push_back(
        {NameOf(request["bins"][k]["name"]), request["bins"][k]["bytes"].as<std::string>()});
  }
  const std::string ini_name = NameOf(request["ini"]["name"]);
  const web::Built built = web::Build({{ini_name, request["ini"]["bytes"].as<std::string>()},
                                       std::move(bins),
                                       {request["original"]["name"].as<std::string>(),
                                        request["original"]["bytes"].as<std::string>()}});
  val object = val::object();
  object.set("ay", built.ay ? Bytes(*built.ay) : val::null());
  object.set("failure", built.failure ? SaidObject(*built.failure) : val::null());
  // The line the editor marks: one of its own INI file.
  object.set("line", built.failure && built.failure->file == ini_name ? built.failure->line : 0);
  object.set("notices", ArrayOf(built.notices, SaidObject));
  return object;
}

}  // namespace

EMSCRIPTEN_BINDINGS(tunsnip) {
  emscripten::class_<Batch>("Batch")
      .constructor<val>()
      .function("outFolder", &Batch::outFolder)
      .function("paths", &Batch::paths)
      .function("takeApart", &Batch::takeApart)
      .function("summary", &Batch::summary);
  emscripten::function("takeApartAlone", &TakeApartAlone);
  emscripten::function("build", &Build);
}
