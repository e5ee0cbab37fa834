// Whole runs of ordplan over an in-memory file system, and the properties every run must keep,
// shared by the fuzzer and the test that replays its findings. Every run that is run in full
// (MaxFuzzedJobs) must end as the plain reference predicts (plain_report.h), with its report
// byte for byte; the properties check what the reference cannot predict.
//
// A fuzz input is one control byte followed by the content of ordplan.txt. The control byte
// chooses the failures injected into the file system:
//   bit 0     a write failure: the report's writes find no more room once as many bytes have
//             been stored as the next three bytes give (little-endian); the input then
//             follows them. The write call that reaches that point stores what fits and
//             returns a short count, and the next call fails
//   bits 1-2  the failure of that next call: a lack of room, 28 (ENOSPC) or 27 (EFBIG), or
//             another system error, 5 (EIO) or 11 (EAGAIN), which ends the run at once
//   bits 3-5  0-2 none, 3 creating the report is denied, 4 creating it fails with the system
//             error 11, 5 opening the input is denied, 6 opening it finds too many open files,
//             7 no input file
//   bit 6     a write call of more than 128 bytes that does not fit fails whole, storing
//             nothing, as on a nearly full ext4 disk
//   bit 7     the write call that stores part fails in the same call, with the failure of
//             bits 1-2, instead of returning a short count
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform.h"
#include "run.h"

namespace ordplan {

// What one fuzz input asks for.
struct FuzzCase {
  std::string Input;  // the content of ordplan.txt
  bool InputExists = true;
  FileResult CreateError;
  FileResult OpenError;
  std::optional<std::size_t> WriteFailsAfter;
  FileResult WriteError = FileResult::NoRoom(28);
  bool LargeWritesFailWhole = false;
  bool PartialStoreFails = false;
};

FuzzCase DecodeFuzzInput(std::span<const std::uint8_t> data);

// The report that stands in the directory before each run: its length is no multiple of 128.
inline constexpr std::size_t EarlierReportSize = 1000;

// The largest job count run in full: a run of 6 jobs writes 721 blocks, one of 7 already 5041.
// Counts above MaxJobs are run too, as they fail before any job is read.
inline constexpr std::int32_t MaxFuzzedJobs = 6;

// The end of one run, as main would see it.
struct RunOutcome {
  bool Succeeded = false;  // exit code 0
  std::string Kind;        // of the failure (exit code 1)
  std::string Message;
  std::string FailureText;   // the standard-error text, module "ordplan", image base 0
  std::string Report;        // the report after the run (after Abandon on a failure)
  bool WriteFailed = false;  // a write call to the report stored fewer bytes than it was given
};

// The job count as the run reads it.
std::int32_t CountAsRead(const std::string& input);

// Runs ordplan once over an in-memory file system holding the case's input and an earlier
// report of EarlierReportSize bytes, the search's blocks written by `writer`.
RunOutcome RunInMemory(const FuzzCase& fuzzCase, SearchWriter writer = SearchWriter::Generator);

// The report's unit on disk: during a run it grows in whole blocks of this size, as if written
// through a buffer of this size, and after a failure it keeps only whole blocks.
inline constexpr std::size_t DiskBlockSize = 128;

// The longest report text that PredictOutcome predicts: the writer hands text over in batches
// of 1 MiB, so a shorter text is handed over all at once at the end of the run (when the
// report is closed, or its whole blocks when a failure ends the run), and a write failure
// shows there.
inline constexpr std::size_t MaxPredictedText = std::size_t{1} << 20;

// The outcome of `fuzzCase` as the plain reference predicts it, with the file system's
// failures modelled: a report that cannot be created is left as it was and the run ends with
// the create's failure; a missing input or one that cannot be opened ends the run with an
// empty report. Otherwise the run produces the reference's text and hands over all of it, or
// its whole blocks when a failure ends the run. The system stores all of it up to
// WriteFailsAfter bytes, as it would store of a writer's DiskBlockSize pieces, with one
// exception: where a large write is refused whole and the failure is no lack of room, the run
// ends at that write, with nothing stored (no failure but a lack of room is tried again). A
// failure of the run itself keeps its message; otherwise a write that stored less ends the run
// with the write's failure. FailureText and WriteFailed are not predicted. Nothing when the
// text is longer than MaxPredictedText.
std::optional<RunOutcome> PredictOutcome(const FuzzCase& fuzzCase);

// "" when `outcome` ends as `predicted` does (success, or the same failure kind and message)
// with the same report, else what differs.
std::string CompareWithPrediction(const RunOutcome& outcome, const RunOutcome& predicted);

// Checks one outcome of `fuzzCase`; `reference` is the outcome of the same case without the
// write failure, given when the case injects one. Returns "" when every property holds, else
// what is wrong.
std::string CheckOutcome(const FuzzCase& fuzzCase, const RunOutcome& outcome,
                         const RunOutcome* reference);

// Decodes, runs and checks one fuzz input: "" when every property holds, else what is wrong.
// The run must end as PredictOutcome says, with the same report, and as the same run with the
// plain search ends. Nothing when the input's job count is too large to run quickly (7 to
// MaxJobs).
std::optional<std::string> CheckFuzzInput(std::span<const std::uint8_t> data);

}  // namespace ordplan
