// Reads tunsnip-batch's report back: JSON Lines of flat objects whose strings
// hold one byte per character.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fixture {

// A report object: each string value as its bytes, each number as its
// decimal digits, null as "null".
using ReportRecord = std::map<std::string, std::string>;

// Fails the test (and returns what it read so far) on anything that is not
// such an object.
ReportRecord ParseReportLine(const std::string& line);

std::vector<ReportRecord> ReadReport(const std::filesystem::path& path);

}  // namespace fixture
