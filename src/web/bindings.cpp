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
#include "common/failure.h"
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

std::string BytesOf(const val& array) { return array.as<std::string>(); }

std::string TextOf(const val& text) { return text.as<std::string>(); }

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

val InputObject(const batch::BatchInput& input) {
  val object = val::object();
  object.set("path", input.path);
  object.set("name", input.name);
  object.set("folder", input.folder);
  object.set("wantedFolder", input.wanted_folder);
  return object;
}

batch::BatchInput InputOf(const val& object) {
  return batch::BatchInput{TextOf(object["path"]), TextOf(object["name"]), TextOf(object["folder"]),
                           TextOf(object["wantedFolder"])};
}

val FilesObject(const std::vector<web::OutputFile>& files) {
  val array = val::array();
  for (const web::OutputFile& file : files) {
    val object = val::object();
    object.set("name", NameString(file.name));
    object.set("bytes", Bytes(file.bytes));
    array.call<void>("push", object);
  }
  return array;
}

std::vector<web::OutputFile> FilesOf(const val& array) {
  std::vector<web::OutputFile> files;
  const auto count = array["length"].as<unsigned>();
  for (unsigned k = 0; k < count; ++k) {
    files.push_back({NameOf(array[k]["name"]), BytesOf(array[k]["bytes"])});
  }
  return files;
}

val SongObject(const web::SongView& song) {
  val object = val::object();
  object.set("name", Bytes(song.name));
  object.set("highRegByte", song.high_reg_byte);
  object.set("lowRegByte", song.low_reg_byte);
  object.set("stack", song.stack);
  object.set("init", song.init);
  object.set("interrupt", song.interrupt);
  val blocks = val::array();
  for (const web::PlacedBlock& block : song.blocks) {
    val placed = val::object();
    placed.set("address", block.address);
    placed.set("length", block.length);
    placed.set("bin", NameString(block.bin));
    blocks.call<void>("push", placed);
  }
  object.set("blocks", blocks);
  return object;
}

val FailureObject(const common::Said& said, std::string_view program) {
  val object = val::object();
  object.set("where", said.Where());
  object.set("what", said.what);
  object.set("message", common::MessageLine(program, said));
  return object;
}

// The batch's counts over the inputs of the current plan, for its summary.
batch::OutcomeCounts& Counts() {
  static batch::OutcomeCounts counts;
  return counts;
}

val PlanBatch(const val& paths) {
  std::vector<std::string> names;
  const auto count = paths["length"].as<unsigned>();
  for (unsigned k = 0; k < count; ++k) names.push_back(TextOf(paths[k]));
  common::Result<web::BatchPlan> plan = web::PlanBatch(names);
  Counts() = {};
  val object = val::object();
  if (!plan.ok()) {
    object.set("failure", FailureObject(plan.failure(), "tunsnip-batch"));
    return object;
  }
  object.set("outFolder", plan.value().out_folder);
  val inputs = val::array();
  for (const batch::BatchInput& input : plan.value().inputs) {
    inputs.call<void>("push", InputObject(input));
  }
  object.set("inputs", inputs);
  return object;
}

// `counted`: the input is one of the current plan's, and counts in its summary.
val TakeApart(const val& input, const val& bytes, const std::string& out_folder, bool counted) {
  const web::TakenApart taken = web::TakeApart(InputOf(input), BytesOf(bytes));
  const batch::InputRecord& record = taken.record;
  if (counted) Counts().Add(record);
  val object = val::object();
  object.set("outcome", std::string(batch::OutcomeName(record.outcome)));
  object.set("status", record.status);
  object.set("statusWords", batch::StatusInWords(record.status, web::LinuxWords));
  object.set("console", Bytes(record.console));
  object.set("said", record.outcome == batch::Outcome::kDone
                         ? std::string()
                         : batch::NotTakenApart(record, web::LinuxWords));
  object.set("report", batch::ReportLine(record, out_folder));
  object.set("files", FilesObject(taken.files));
  object.set("author", Bytes(taken.author));
  object.set("misc", Bytes(taken.misc));
  val songs = val::array();
  for (const web::SongView& song : taken.songs) songs.call<void>("push", SongObject(song));
  object.set("songs", songs);
  return object;
}

std::string Summary() { return Counts().Summary(); }

val Build(const val& request) {
  const web::Built built = web::Build(web::BuildRequest{
      {NameOf(request["ini"]["name"]), BytesOf(request["ini"]["bytes"])},
      FilesOf(request["bins"]),
      {TextOf(request["original"]["name"]), BytesOf(request["original"]["bytes"])}});
  val object = val::object();
  object.set("ay", built.ay ? Bytes(*built.ay) : val::null());
  object.set("failure", built.failure ? FailureObject(*built.failure, "tunstitch") : val::null());
  object.set("line", built.line);
  val notices = val::array();
  for (const common::Notice& notice : built.notices) {
    notices.call<void>("push", FailureObject(notice, "tunstitch"));
  }
  object.set("notices", notices);
  return object;
}

std::string FolderNameFor(const std::string& file_name) { return batch::FolderNameFor(file_name); }

}  // namespace

EMSCRIPTEN_BINDINGS(tunsnip) {
  emscripten::function("planBatch", &PlanBatch);
  emscripten::function("takeApart", &TakeApart);
  emscripten::function("summary", &Summary);
  emscripten::function("build", &Build);
  emscripten::function("folderNameFor", &FolderNameFor);
}
