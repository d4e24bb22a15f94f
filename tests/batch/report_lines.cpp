#include "batch/report_lines.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fixture {
namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return at_ == text_.size(); }

  // A string whose characters are all below U+0100, as their bytes.
  bool String(std::string& bytes) {
    if (!Take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        const char escaped = text_[at_++];
        if (escaped == 'u') {
          if (at_ + 4 > text_.size()) return false;
          const unsigned long code = std::stoul(text_.substr(at_, 4), nullptr, 16);
          at_ += 4;
          if (code > 0xff) return false;
          bytes += static_cast<char>(code);
        } else if (escaped == '"' || escaped == '\\' || escaped == '/') {
          bytes += escaped;
        } else {
          return false;
        }
      } else if (c < 0x80) {
        bytes += static_cast<char>(c);
      } else if ((c == 0xc2 || c == 0xc3) && at_ < text_.size()) {
        const auto next = static_cast<unsigned char>(text_[at_++]);
        bytes += static_cast<char>(((c & 0x03) << 6) | (next & 0x3f));
      } else {
        return false;
      }
    }
    return Take('"');
  }

  // Takes everything up to the next ',' or '}' exactly as written, so 12 stays "12" and null stays
  // "null"; an empty value fails the line.
  bool Scalar(std::string& value) {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}') ++at_;
    value = text_.substr(start, at_ - start);
    return !value.empty();
  }

 private:
  // A reference, so the line passed in must outlive the Reader.
  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

ReportRecord ParseReportLine(const std::string& line) {
  ReportRecord record;
  Reader reader(line);
  bool ok = reader.Take('{');
  // "{}" ends the loop at once with an empty record. For {"a":1}, the pair is stored, no ','
  // follows, and '}' must then end the line, after which the break stops the loop.
  while (ok && !reader.Take('}')) {
    std::string key;
    std::string value;
    ok = reader.String(key) && reader.Take(':');
    ok = ok && (reader.String(value) || reader.Scalar(value));
    if (ok) record[key] = value;
    if (ok && !reader.Take(',')) ok = reader.Take('}') && reader.AtEnd();
    if (ok && reader.AtEnd()) break;
  }
  // A bad line fails the test without stopping it, and the caller gets the pairs read before the
  // fault.
  EXPECT_TRUE(ok) << "not a report line: " << line;
  return record;
}

std::vector<ReportRecord> ReadReport(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<ReportRecord> records;
  // Every line becomes one record, including a blank one, which fails the test. The binary mode
  // keeps a '\r', which then stands after the '}' and fails the line.
  for (std::string line; std::getline(in, line);) records.push_back(ParseReportLine(line));
  return records;
}

}  // namespace fixture
