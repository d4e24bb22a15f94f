/*
 * Turns InputRecords into what the batch says of them. ReportLine joins a record's fields into one
 * JSON object, using JsonText so that any path or console byte fits a JSON string. NotTakenApart
 * gives the standard error words for an input that was not done, with StatusInWords using io's own
 * failure words and falling back to `system_words` for an error number. OutcomeCounts gathers the
 * records one Add at a time, then answers AllDone and builds the summary line.
 */
#include "batch/batch_report.h"

#include "io/failure_codes.h"
#include "io/folders.h"
#include "io/system_error.h"

namespace batch {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

template <typename T>
std::string Number(T value) {
  return std::to_string(value);
}

}  // namespace

std::string JsonText(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Quote and backslash are the only printable ASCII bytes that need a backslash before them.
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      text += "\\u00";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0xf];
    } else if (byte < 0x80) {
      text += c;
    } else {
      // UTF-8 for U+0080 to U+00FF.
      text += static_cast<char>(0xc0 | (byte >> 6));
      // Byte 0xe9 gives 0xc0|3 = 0xc3, then 0x80|0x29 = 0xa9: the two UTF-8 bytes of U+00E9.
      text += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return text + "\"";
}

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return "done";
    case Outcome::kNotAy:
      return "not-ay";
    case Outcome::kNotEmul:
      return "not-emul";
    case Outcome::kFailed:
      return "failed";
    case Outcome::kBadName:
      return "bad-name";
  }
  // Reached only for a value outside the named enumerators.
  return "failed";
}

std::string ReportLine(const InputRecord& record, const std::string& out_folder) {
  const BatchInput& input = record.input;
  // The search leaves wanted_folder empty when the input got the folder name it wanted, so the
  // report shows null then.
  const std::string wanted = input.wanted_folder.empty()
                                 ? "null"
                                 : JsonText(io::JoinPath(out_folder, input.wanted_folder));
  // Numbers are written unquoted. The outcome name is a fixed word that needs no escaping, so it
  // goes between plain quotes.
  return "{\"input\":" + JsonText(input.path) +
         ",\"folder\":" + JsonText(io::JoinPath(out_folder, input.folder)) +
         ",\"wanted_folder\":" + wanted + ",\"outcome\":\"" +
         std::string(OutcomeName(record.outcome)) + "\",\"status\":" + Number(record.status) +
         ",\"console\":" + JsonText(record.console) + ",\"songs\":" + Number(record.songs) +
         ",\"blocks\":" + Number(record.blocks) + ",\"bin_files\":" + Number(record.bin_files) +
         ",\"bytes_written\":" + Number(record.bytes_written) + "}";
}

namespace {

// The last line tunsnip printed, without its line end.
std::string_view LastLine(std::string_view console) {
  // Lines end in "\r\n". The final one is dropped first, so "a\r\nb\r\n" gives "b", and text
  // without any "\r\n" is returned whole.
  if (console.ends_with("\r\n")) console.remove_suffix(2);
  const std::size_t start = console.rfind("\r\n");
  return start == std::string_view::npos ? console : console.substr(start + 2);
}

}  // namespace

std::string SystemWords(std::uint32_t code) { return io::SystemErrorOf(code).text; }

std::string StatusInWords(std::uint32_t status, StatusWords system_words) {
  // An empty answer means the status is not one of our own codes, so it is taken as a system error
  // number.
  const std::string_view own = io::OwnFailureWords(status);
  return own.empty() ? system_words(status) : std::string(own);
}

std::string NotTakenApart(const InputRecord& record, StatusWords system_words) {
  switch (record.outcome) {
    case Outcome::kDone:
      return "done";
    case Outcome::kNotAy:
    case Outcome::kNotEmul:
      // For these two outcomes, tunsnip's last line tells why it did not go on.
      return "not taken apart: " + std::string(LastLine(record.console));
    case Outcome::kBadName:
      return "not taken apart: tunsnip refuses the name (it needs a \".\" after the first "
             "character)";
    case Outcome::kFailed:
      break;
  }
  // For example "failed with status 21 (words) at path: last line". The place and the line are
  // added only when there is one.
  std::string said = "failed with status " + Number(record.status) + " (" +
                     StatusInWords(record.status, system_words) + ")";
  if (!record.failed_create.empty()) said += " at " + record.failed_create;
  if (record.console.empty()) return said;
  return said + ": " + std::string(LastLine(record.console));
}

void OutcomeCounts::Add(const InputRecord& record) {
  ++files_;
  ++by_outcome_[record.outcome];
  // Only failed records are counted by status, which keeps the parenthesis in Summary to failures.
  if (record.outcome == Outcome::kFailed) ++failed_by_status_[record.status];
}

bool OutcomeCounts::AllDone() const {
  const auto done = by_outcome_.find(Outcome::kDone);
  // True when every added record was done, including when none was added at all.
  return files_ == (done == by_outcome_.end() ? 0 : done->second);
}

std::string OutcomeCounts::Summary() const {
  const auto count = [this](Outcome outcome) {
    const auto found = by_outcome_.find(outcome);
    return Number(found == by_outcome_.end() ? 0 : found->second);
  };
  std::string line = Number(files_) + (files_ == 1 ? " file: " : " files: ") +
                     count(Outcome::kDone) + " done, " + count(Outcome::kNotAy) + " not AY, " +
                     count(Outcome::kNotEmul) + " not EMUL, " + count(Outcome::kFailed) + " failed";
  if (!failed_by_status_.empty()) {
    std::string statuses;
    // The map lists the statuses in ascending order.
    for (const auto& [status, times] : failed_by_status_) {
      statuses += (statuses.empty() ? "" : ", ") + Number(times) + " with status " + Number(status);
    }
    line += " (" + statuses + ")";
  }
  // The refused-name part appears only when at least one such record was added.
  if (by_outcome_.contains(Outcome::kBadName)) {
    line += ", " + count(Outcome::kBadName) + " with a name tunsnip refuses";
  }
  return line;
}

}  // namespace batch
