// What the batch says: the report's lines, the summary line, the exit status,
// the command line's refusals and the progress line a person watches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "batch/batch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

// Builds a file with two songs: the first song has three blocks and the second has one, so there
// are four blocks. That is the "songs" 2 and "blocks" 4 the done row expects. Chunk "a" is shared
// by three of those blocks. Author and first song name are parameters, so the byte test below can
// fill them with arbitrary bytes.
Bytes Tune(const std::string& author, const std::string& name) {
  return LayOutAy({.author = author,
                   .misc = "m",
                   .songs = {{.name = name,
                              .blocks = {{.address = 0x8000, .chunk = "a"},
                                         {.address = 0x9000, .chunk = "b"},
                                         {.address = 0xa000, .chunk = "a"}}},
                             {.name = "two", .blocks = {{.address = 0x8000, .chunk = "a"}}}},
                   .chunks = {{"a", Counting(30)}, {"b", Counting(20, 50)}}})
      .Build();
}

// The baseline input, which every test here expects to end "done".
Bytes Good() { return Tune("A", "S"); }

// Overwrites the first bytes of a valid file and leaves the rest as built, so only those leading
// bytes change the outcome. For example, "ZXAX" gives not-ay and "ZXAYAMAD" gives not-emul. The
// string must be no longer than the file, since std::copy does not grow the vector.
Bytes WithType(const std::string& type) {
  Bytes bytes = Good();
  std::copy(type.begin(), type.end(), bytes.begin());
  return bytes;
}

// Cutting the file to 12 bytes leaves its pointers promising more than the file holds. The row
// expects a failure with status 100.
Bytes Short() {
  Bytes bytes = Good();
  bytes.resize(12);
  return bytes;
}

// Two songs of two blocks each, so the counts of 2 and 4 still come out. The field
// "BlockDataRef1.2" is then set to -30000, and the row expects a failure with status 22.
Bytes NegativePointer() {
  ByteLayout layout = LayOutAy(
      {.songs = {{.name = "S",
                  .blocks = {{.address = 0x8000, .chunk = "a"}, {.address = 0x9000, .chunk = "b"}}},
                 {.name = "T",
                  .blocks = {{.address = 0x8000, .chunk = "a"},
                             {.address = 0x9000, .chunk = "b"}}}},
       .chunks = {{"a", Counting(30)}, {"b", Counting(20, 50)}}});
  layout.Set("BlockDataRef1.2", -30000);
  return layout.Build();
}

// One input file and what its report record must say: outcome, song count and block count, all
// compared as text.
struct OutcomeRow {
  std::string name;
  Bytes input;
  std::string outcome;
  std::string songs;
  std::string blocks;
};

// Seven inputs go into one folder and are run as one batch. The test checks the whole error text,
// then checks each record against a lone run of the same bytes under the same name.
TEST(BatchReport, EachOutcomeWithItsCountsAndTheSummaryLine) {
  const std::vector<OutcomeRow> rows = {
      {"done.ay", Good(), "done", "2", "4"},
      {"notay.ay", WithType("ZXAX"), "not-ay", "0", "0"},
      {"notay2.ay", WithType("PK\3\4"), "not-ay", "0", "0"},
      {"notemul.ay", WithType("ZXAYAMAD"), "not-emul", "0", "0"},
      {"short.ay", Short(), "failed", "0", "0"},
      {"negative.ay", NegativePointer(), "failed", "2", "4"},
      {"noext", Good(), "bad-name", "0", "0"},
  };
  // The paths are listed in row order, and the records are indexed by that same order further
  // down.
  ScratchFolder folder;
  std::vector<std::string> paths;
  for (const OutcomeRow& row : rows) {
    folder.Write("in/" + row.name, row.input);
    paths.push_back("in/" + row.name);
  }
  const BatchRun batch = RunBatch(folder, paths);
  // A single file that is not done is enough to make the batch's status 1.
  EXPECT_EQ(batch.run.status, 1);
  // A line for each file not taken apart, naming it; the place numbers are the build's.
  static const std::regex kPlace("at [0-9A-F]{8}");
  // Lines come in input order, and the summary splits failures by status. Here that gives "2
  // failed (1 with status 22, 1 with status 100)", with the name refusal counted apart from
  // failures.
  EXPECT_EQ(std::regex_replace(batch.run.errors, kPlace, "at ########"),
            "tunsnip-batch: in/notay.ay: not taken apart: Error: Not .AY file\n"
            "tunsnip-batch: in/notay2.ay: not taken apart: Error: Not .AY file\n"
            "tunsnip-batch: in/notemul.ay: not taken apart: Error: Not Z80 emulation .AY file\n"
            "tunsnip-batch: in/short.ay: failed with status 100 (the file ends before what its "
            "pointers promise): Runtime error 100 at ########\n"
            "tunsnip-batch: in/negative.ay: failed with status 22 (Invalid argument): Runtime "
            "error  22 at ########\n"
            "tunsnip-batch: in/noext: not taken apart: tunsnip refuses the name (it needs a \".\" "
            "after the first character)\n"
            "tunsnip-batch: 7 files: 1 done, 2 not AY, 1 not EMUL, 2 failed (1 with status 22, "
            "1 with status 100), 1 with a name tunsnip refuses\n");
  // Asserted, so the loop can index records by row without running past the end.
  ASSERT_EQ(batch.records.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRecord& record = batch.records[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(record.at("outcome"), rows[i].outcome);
    EXPECT_EQ(record.at("songs"), rows[i].songs);
    EXPECT_EQ(record.at("blocks"), rows[i].blocks);
    // The batch's folder for this record must hold exactly what a lone tunsnip run leaves, with
    // the same status and console.
    ExpectAsAlone(folder, record, RunAlone(rows[i].name, rows[i].input));
  }
  // The done row has two distinct chunks, "a" and "b", and the batch reports 2 BIN files for it.
  EXPECT_EQ(batch.records[0].at("bin_files"), "2");
  // A refused name still gets the console text of a lone run: the usage lines, with CR LF line
  // ends.
  EXPECT_EQ(batch.records[6].at("console"), CrLf({"    Usage:", "  tunsnip [ayfilename]"}));
}

// Two inputs, one nested one level deeper, go to an output folder whose parents do not exist yet.
TEST(BatchReport, AllDoneIsStatusZero) {
  ScratchFolder folder;
  folder.Write("in/a.ay", Good());
  folder.Write("in/deeper/b.ay", Good());
  // An output folder whose parents are missing too.
  const BatchRun batch = RunBatch(folder, {"-o", "new/out", "in"});
  EXPECT_EQ(batch.run.status, 0);
  // With nothing failed, the summary carries no parenthesised breakdown of statuses.
  EXPECT_EQ(batch.run.errors, "tunsnip-batch: 2 files: 2 done, 0 not AY, 0 not EMUL, 0 failed\n");
  ASSERT_EQ(batch.records.size(), 2u);
  // Files found under a given folder keep their path below it, minus the extension: in/deeper/b.ay
  // becomes new/out/deeper/b.
  EXPECT_EQ(batch.records[1].at("folder"), "new/out/deeper/b");
  EXPECT_TRUE(folder.Files().count("new/out/deeper/b/b.INI"));
  // Without -o the folders go to the current folder, named as they are.
  RunSetup here{{"--report", (folder.root() / "here.jsonl").string(), "in/a.ay"}};
  // Set after construction, because the braced initialiser fills only the arguments.
  here.program = Program::kBatch;
  EXPECT_EQ(folder.Run(here).status, 0);
  const std::vector<ReportRecord> records = ReadReport(folder.root() / "here.jsonl");
  ASSERT_EQ(records.size(), 1u);
  // A file named directly as a PATH drops its parent folders: in/a.ay becomes "a", not "in/a".
  EXPECT_EQ(records[0].at("folder"), "a");
  EXPECT_TRUE(folder.Files().count("a/a.INI"));
}

// The author holds every byte from 1 to 255. The song name and file name mix quotes, backslashes,
// high bytes and CR LF, and each must come back byte for byte in the report.
TEST(BatchReport, EveryByteOfNamesAndTextsComesBack) {
  std::string author;
  for (int byte = 1; byte < 256; ++byte) author += static_cast<char>(byte);
  const std::string name = "quote\" back\\ high\xff\x80 line\r\nend";
  const std::string file = "in/q\"\\\xff\x01.ay";
  ScratchFolder folder;
  const Bytes input = Tune(author, name);
  folder.Write(file, input);
  const BatchRun batch = RunBatch(folder, {"in"});
  ASSERT_EQ(batch.records.size(), 1u);
  EXPECT_EQ(batch.records[0].at("input"), file);
  EXPECT_EQ(batch.records[0].at("folder"), "out/q\"\\\xff\x01");
  // The lone run is given the bare file name, so any console text naming the file matches the
  // batch's.
  const AloneRun alone = RunAlone(fs::path(file).filename().string(), input);
  EXPECT_EQ(batch.records[0].at("console"), alone.console);
  // Proves the author really reaches the console, so the equality above covers all 255 bytes.
  EXPECT_NE(alone.console.find(author), std::string::npos);
}

// Each row makes the batch itself refuse or partly fail. Every row must end with status 1, exactly
// the listed files left, and in/b.ay unchanged.
TEST(BatchReport, FailuresOfTheBatchItself) {
  struct Row {
    std::string label;
    std::vector<std::string> arguments;
    std::string complaint;
    // Left in the work folder: "in/a.ay" and "in/b.ay" are the inputs.
    std::set<std::string> files;
    std::function<void(const ScratchFolder&)> prepare = [](const ScratchFolder&) {};
    RunSetup setup = {};
  };
  // kInputsOnly is what remains when the batch refuses before making anything. kBothDone adds one
  // INI file and two BIN files for each input.
  const std::set<std::string> kInputsOnly = {"in/a.ay", "in/b.ay", "blocker"};
  const std::set<std::string> kBothDone = {"in/a.ay",     "in/b.ay",         "blocker",
                                           "out/a/a.INI", "out/a/a_0_1.BIN", "out/a/a_0_2.BIN",
                                           "out/b/b.INI", "out/b/b_0_1.BIN", "out/b/b_0_2.BIN"};
  // Rows refused while checking arguments leave only the inputs. Rows that fail during the run (a
  // blocked folder, a missing second PATH, the size limit) still keep the other outputs and add a
  // summary line.
  const std::vector<Row> rows = {
      {"a report in a missing folder",
       {"-o", "out", "--report", "nowhere/r.jsonl", "in"},
       "tunsnip-batch: nowhere/r.jsonl: cannot write the report: No such file or directory\n",
       {"in/a.ay", "in/b.ay", "blocker"}},
      {"a report named like an input",
       {"-o", "out", "--report", "in/b.ay", "in"},
       "tunsnip-batch: in/b.ay: is one of the inputs: no report there\n",
       {"in/a.ay", "in/b.ay", "blocker"}},
      {"an output folder that is a file",
       {"-o", "blocker", "in"},
       "tunsnip-batch: blocker: cannot make the output folder: Not a directory\n",
       {"in/a.ay", "in/b.ay", "blocker"}},
      {"one input's folder blocked by a file",
       {"-o", "out", "in"},
       "tunsnip-batch: out/a: cannot make the folder: Not a directory\n"
       "tunsnip-batch: 2 files: 1 done, 0 not AY, 0 not EMUL, 1 failed (1 with status 20)\n",
       {"in/a.ay", "in/b.ay", "blocker", "out/a", "out/b/b.INI", "out/b/b_0_1.BIN",
        "out/b/b_0_2.BIN"},
       [](const ScratchFolder& f) { f.Write("out/a", std::string("a file")); }},
      {"a report on a device",
       {"-o", "out", "--report", "/dev/full", "in"},
       "tunsnip-batch: /dev/full: is a link, a device or a FIFO: the report replaces only a "
       "regular file\n",
       kInputsOnly},
      {"a report named by a link to an input",
       {"-o", "out", "--report", "r.jsonl", "in"},
       "tunsnip-batch: r.jsonl: is a link, a device or a FIFO: the report replaces only a "
       "regular file\n",
       kInputsOnly,
       [](const ScratchFolder& f) { fs::create_symlink("in/a.ay", f.work() / "r.jsonl"); }},
      {"a report named by a hard link to an input",
       {"-o", "out", "--report", "r.jsonl", "in"},
       "tunsnip-batch: r.jsonl: is one of the inputs: no report there\n",
       {"in/a.ay", "in/b.ay", "blocker", "r.jsonl"},
       [](const ScratchFolder& f) {
         // The hard link is a regular file with another name, yet it is called one of the inputs,
         // so inputs are matched by the file itself and not by name.
         fs::create_hard_link(f.work() / "in/a.ay", f.work() / "r.jsonl");
       }},
      {"a report inside the output folder",
       {"-o", "out", "--report", "out/a/a.INI", "in"},
       "tunsnip-batch: out/a/a.INI: lies in the output folder out, where the batch's own files "
       "could replace it\n",
       {"in/a.ay", "in/b.ay", "blocker", "out/a/a.INI"},
       [](const ScratchFolder& f) { f.Write("out/a/a.INI", std::string("earlier")); }},
      {"a report to a closed standard output",
       {"-o", "out", "--report", "-", "in"},
       "tunsnip-batch: -: standard output is closed: no report there\n",
       kInputsOnly,
       [](const ScratchFolder&) {},
       RunSetup{.console = Console::kClosed}},
      {"a PATH that leads nowhere",
       {"-o", "out", "--report", "r.jsonl", "archve"},
       "tunsnip-batch: archve: No such file or directory\n",
       kInputsOnly},
      {"one PATH of two that leads nowhere",
       {"-o", "out", "in/a.ay", "nosuch.ay"},
       "tunsnip-batch: nosuch.ay: No such file or directory\n"
       "tunsnip-batch: 1 file: 1 done, 0 not AY, 0 not EMUL, 0 failed\n",
       {"in/a.ay", "in/b.ay", "blocker", "out/a/a.INI", "out/a/a_0_1.BIN", "out/a/a_0_2.BIN"}},
      {"a report that cannot be written whole",
       {"-o", "out", "--report", "r.jsonl", "in"},
       "tunsnip-batch: r.jsonl: cannot write the report: File too large\n"
       "tunsnip-batch: 2 files: 2 done, 0 not AY, 0 not EMUL, 0 failed\n",
       kBothDone,
       [](const ScratchFolder&) {},
       // Room for every INI and BIN file, not for both lines of the report.
       RunSetup{.file_size_limit = 480}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A fresh folder for each row, so no row sees another's outputs.
    ScratchFolder folder;
    folder.Write("in/a.ay", Good());
    folder.Write("in/b.ay", Good());
    folder.Write("blocker", std::string("a file"));
    row.prepare(folder);
    // The row's setup is copied first and then given its arguments and program, so a row's setup
    // contributes only the console mode or size limit.
    RunSetup setup = row.setup;
    setup.arguments = row.arguments;
    setup.program = Program::kBatch;
    const RunResult run = folder.Run(setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, row.complaint);
    EXPECT_EQ(folder.FileNames(), row.files);
    // Refused before anything was made: not even the output folder.
    const bool outputs = std::any_of(row.files.begin(), row.files.end(),
                                     [](const std::string& f) { return f.starts_with("out/"); });
    // The absence of out is checked only when no expected file lies below it; rows that blocked
    // one input's folder still made out.
    if (!outputs) {
      EXPECT_FALSE(fs::exists(folder.work() / "out"));
    }
    // No row may change an input, including the rows whose report name points at one.
    EXPECT_EQ(folder.Files().at("in/b.ay"), AsText(Good())) << "input changed";
  }
}

// Each bad command line must give status 2, the complaint followed by a pointer to --help, nothing
// on standard output, and no new file.
TEST(BatchReport, WrongCommandLinesChangeNothing) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{}, "no AY file or folder given"},
      {{"-j", "0", "in"}, "-j takes a number of jobs from 1 to 256, not '0'"},
      {{"-jx", "in"}, "-j takes a number of jobs from 1 to 256, not 'x'"},
      {{"-j", "257", "in"}, "-j takes a number of jobs from 1 to 256, not '257'"},
      {{"in", "-o"}, "-o needs a name after it"},
      {{"--report", "", "in"}, "--report needs a name after it"},
      {{"--frob", "in"}, "unknown option --frob"},
      // Only -j takes its value in the same word.
      {{"-oout", "in"}, "unknown option -oout"},
      {{"--reportx", "in"}, "unknown option --reportx"},
      {{"--report=x", "in"}, "unknown option --report=x"},
  };
  for (const auto& [arguments, complaint] : rows) {
    SCOPED_TRACE(complaint);
    ScratchFolder folder;
    folder.Write("in/a.ay", Good());
    // The braced initialiser sets the arguments; the program is set on the next line.
    RunSetup setup{arguments};
    setup.program = Program::kBatch;
    const RunResult run = folder.Run(setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "tunsnip-batch: " + complaint + "\nTry 'tunsnip-batch --help'.\n");
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(folder.FileNames(), std::set<std::string>{"in/a.ay"});
  }
}

// The number of jobs at both of its edges, apart or in one word.
TEST(BatchReport, JobsFromOneTo256) {
  // The limits of -j: "-j1" in one word, "-j 256" as two words, and "-j256" joined.
  for (const std::vector<std::string>& jobs :
       {std::vector<std::string>{"-j1"}, {"-j", "256"}, {"-j256"}}) {
    SCOPED_TRACE(jobs.back());
    ScratchFolder folder;
    folder.Write("in/a.ay", Good());
    std::vector<std::string> arguments = jobs;
    arguments.push_back("in");
    const BatchRun batch = RunBatch(folder, arguments);
    EXPECT_EQ(batch.run.status, 0) << batch.run.errors;
    ASSERT_EQ(batch.records.size(), 1u);
    EXPECT_EQ(batch.records[0].at("outcome"), "done");
  }
}

// --help and --version both exit 0 and print to standard output. The version must be three
// dot-separated numbers followed by a newline.
TEST(BatchReport, HelpVersionAndOptionsEnd) {
  ScratchFolder folder;
  RunSetup help{{"--help"}};
  help.program = Program::kBatch;
  const RunResult shown = folder.Run(help);
  EXPECT_EQ(shown.status, 0);
  EXPECT_TRUE(
      shown.console.starts_with("Usage: tunsnip-batch [-j N] [-o OUTDIR] [--report FILE] "
                                "PATH...\n"));
  RunSetup version{{"--version"}};
  version.program = Program::kBatch;
  const RunResult versioned = folder.Run(version);
  EXPECT_EQ(versioned.status, 0);
  EXPECT_TRUE(
      std::regex_match(versioned.console, std::regex("tunsnip-batch [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << versioned.console;
  // After "--" a name that starts with "-" is a PATH.
  folder.Write("-j.ay", Good());
  // Without "--", "-j.ay" would be read as -j with the value ".ay" and refused as '-jx' is.
  const BatchRun batch = RunBatch(folder, {"--", "-j.ay"});
  EXPECT_EQ(batch.run.status, 0);
  ASSERT_EQ(batch.records.size(), 1u);
  // The leading "-" survives into the folder name.
  EXPECT_EQ(batch.records[0].at("folder"), "out/-j");
}

TEST(BatchReport, ReportOnStandardOutputAndOneJobGiveTheSameLines) {
  ScratchFolder folder;
  for (int i = 0; i < 20; ++i) folder.Write("in/t" + std::to_string(i) + ".ay", Good());
  // Overwritten with Short, so one of the twenty records is a failure.
  folder.Write("in/t5.ay", Short());
  const BatchRun two = RunBatch(folder, {"-j2", "in"});
  RunSetup one{{"-j1", "-o", "out", "--report", "-", "in"}};
  one.program = Program::kBatch;
  const RunResult run = folder.Run(one);
  std::vector<ReportRecord> lines;
  std::istringstream text(run.console);
  // Each line of standard output must parse as one record, so nothing but report lines may go
  // there.
  for (std::string line; std::getline(text, line);) lines.push_back(ParseReportLine(line));
  ASSERT_EQ(two.records.size(), 20u);
  // Input order, whatever order the workers finished in.
  EXPECT_EQ(lines, two.records);
  EXPECT_EQ(two.records[0].at("input"), "in/t0.ay");
  // The order is by name as text: t0, t1, t10 to t19, then t2 to t9, so t9.ay comes last.
  EXPECT_EQ(two.records[19].at("input"), "in/t9.ay");
}

TEST(BatchReport, ProgressLineOnATerminalOnly) {
  ScratchFolder folder;
  for (int i = 0; i < 30; ++i) folder.Write("in/t" + std::to_string(i) + ".ay", Good());
  RunSetup setup{{"-o", "out", "in"}};
  setup.program = Program::kBatch;
  setup.errors_on_terminal = true;
  const RunResult run = folder.Run(setup);
  EXPECT_EQ(run.status, 0);
  const std::string summary = "tunsnip-batch: 30 files: 30 done, 0 not AY, 0 not EMUL, 0 failed\n";
  ASSERT_TRUE(run.errors.ends_with(summary)) << run.errors;
  // Each drawn line begins with a carriage return and a count such as "1/30 files".
  EXPECT_TRUE(run.errors.starts_with("\r1/30 files")) << run.errors;
  // The last line drawn is blanked out before the summary takes its place.
  const std::string before = run.errors.substr(0, run.errors.size() - summary.size());
  // Searching from two characters before the end skips the final carriage return and finds the one
  // that began the last drawn line.
  const std::size_t drawn = before.rfind('\r', before.size() - 2);
  // The text between those two carriage returns, which must be spaces only.
  const std::string blanks = before.substr(drawn + 1, before.size() - drawn - 2);
  EXPECT_EQ(blanks, std::string(blanks.size(), ' '));
  EXPECT_TRUE(before.ends_with("\r"));
  // Without a terminal: the summary alone (every other scene).
  RunSetup logged = setup;
  logged.errors_on_terminal = false;
  // A rerun over the same folder: without a terminal, the error output is the summary alone.
  EXPECT_EQ(folder.Run(logged).errors, summary);
  // The report on the same terminal: no line is drawn into its lines.
  RunSetup reported{{"--report", "-", "-o", "out", "in"}};
  reported.program = Program::kBatch;
  reported.errors_on_terminal = true;
  reported.console = Console::kTerminal;
  const RunResult both = folder.Run(reported);
  EXPECT_EQ(both.status, 0);
  // The first carriage return, if any, belongs to a CR LF, so no progress line was drawn. With
  // none at all, both finds give npos and still match.
  EXPECT_EQ(both.errors.find('\r'), both.errors.find("\r\n")) << both.errors;
  EXPECT_EQ(std::count(both.errors.begin(), both.errors.end(), '\n'), 31) << both.errors;
  EXPECT_TRUE(both.errors.ends_with(summary)) << both.errors;
}

}  // namespace
}  // namespace fixture
