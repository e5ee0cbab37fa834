// The properties the report view keeps on any file it is given as a report, shared by the
// view's fuzzer (view_fuzz.cpp) and the test that replays its corpus:
//   - it is no report (NotAReport, with a message that names the file's emptiness or a line),
//     or it is read: whole blocks no more than N!, complete only with every block and both
//     summary lines, consistent exactly when no block disagrees, every line named from 1 on;
//   - its page is under MaxPageSize and closes every element it opens, in order;
//   - its JSON is one value of JSON's grammar.
// Sanitizer findings (ASan, UBSan) and uncaught exceptions end the fuzzer too.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ordplan {

struct ReportContents;

// "" when every property holds for the file `data`, else what is wrong.
std::string CheckViewInput(std::span<const std::uint8_t> data);

// The properties of a report as read, and of the view's page and JSON.
std::string CheckContents(const ReportContents& contents);
std::string CheckOutputs(const std::string& page, const std::string& json);

}  // namespace ordplan
