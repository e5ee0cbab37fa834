#include "run_properties.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "code_page.h"
#include "failure.h"
#include "input_text_file.h"
#include "memory_file_system.h"
#include "plain_report.h"
#include "run.h"

namespace ordplan {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes `prefix` from the front of `text`.
bool Take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Takes a decimal number without a sign or leading zeros.
bool TakeNumber(std::string_view& text, std::uint64_t& value) {
  std::size_t length = 0;
  value = 0;
  while (length < text.size() && IsDigit(text[length])) {
    if (length == 19) return false;
    value = value * 10 + static_cast<std::uint64_t>(text[length] - '0');
    ++length;
  }
  if (length == 0 || (length > 1 && text[0] == '0')) return false;
  text.remove_prefix(length);
  return true;
}

// Kind and message are one of the failures ordplan knows.
std::string CheckFailureKind(const RunOutcome& outcome, std::int32_t count) {
  const std::string& kind = outcome.Kind;
  const std::string& message = outcome.Message;
  bool known = false;
  if (kind == "EInOutError") {
    std::string_view number = message;
    std::uint64_t code = 0;
    known = message == "File not found" || message == "File access denied" ||
            message == "Too many open files" || message == "Invalid numeric input" ||
            (Take(number, "I/O error ") && TakeNumber(number, code) && number.empty() && code != 0);
  } else if (kind == "EZeroDivide") {
    known = message == "Floating point division by zero";
  } else if (kind == "EInvalidOp") {
    known = message == "Invalid floating point operation";
  } else if (kind == "ERangeError") {
    known = count > MaxJobs &&
            message == "Job count " + std::to_string(count) + " exceeds the maximum of 10";
  }
  if (!known) return "unknown failure " + kind + ": " + message;

  std::string_view text = outcome.FailureText;
  if (!Take(text, "Exception " + kind + " in module ordplan at ") || text.size() < 8) {
    return "malformed failure text: " + outcome.FailureText;
  }
  for (int i = 0; i < 8; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    if (!IsDigit(c) && !(c >= 'A' && c <= 'F')) return "malformed location: " + outcome.FailureText;
  }
  text.remove_prefix(8);
  if (text != ".\r\n" + message + ".\r\n\r\n") {
    return "malformed failure text: " + outcome.FailureText;
  }
  return "";
}

bool SameOutcome(const RunOutcome& a, const RunOutcome& b) {
  return a.Succeeded == b.Succeeded && a.Kind == b.Kind && a.Message == b.Message &&
         a.Report == b.Report;
}

// The message of a failed create, open or write, chosen by its kind as the program's are.
std::string MessageOf(const FileResult& result) {
  switch (result.GetKind()) {
    case FileResult::Kind::FileNotFound:
      return "File not found";
    case FileResult::Kind::AccessDenied:
      return "File access denied";
    case FileResult::Kind::TooManyOpenFiles:
      return "Too many open files";
    default:
      return "I/O error " + std::to_string(result.SystemNumber());
  }
}

RunOutcome FileFailure(const FileResult& result, std::string report) {
  RunOutcome outcome;
  outcome.Kind = "EInOutError";
  outcome.Message = MessageOf(result);
  outcome.Report = std::move(report);
  return outcome;
}

std::string Ending(const RunOutcome& outcome) {
  return outcome.Succeeded ? "success" : outcome.Kind + ": " + outcome.Message;
}

}  // namespace

FuzzCase DecodeFuzzInput(std::span<const std::uint8_t> data) {
  FuzzCase fuzzCase;
  if (data.empty()) return fuzzCase;
  const std::uint8_t control = data[0];
  data = data.subspan(1);
  if (control & 1) {
    std::size_t after = 0;
    for (std::size_t i = 0; i < 3 && i < data.size(); ++i) after |= std::size_t{data[i]} << (8 * i);
    data = data.subspan(std::min<std::size_t>(3, data.size()));
    fuzzCase.WriteFailsAfter = after;
    constexpr FileResult writeErrors[] = {FileResult::NoRoom(28), FileResult::NoRoom(27),
                                          FileResult::System(5), FileResult::System(11)};
    fuzzCase.WriteError = writeErrors[(control >> 1) & 3];
    fuzzCase.LargeWritesFailWhole = (control & 0x40) != 0;
    fuzzCase.PartialStoreFails = (control & 0x80) != 0;
  }
  switch ((control >> 3) & 7) {
    case 3:
      fuzzCase.CreateError = ErrorAccessDenied;
      break;
    case 4:
      fuzzCase.CreateError = FileResult::System(11);
      break;
    case 5:
      fuzzCase.OpenError = ErrorAccessDenied;
      break;
    case 6:
      fuzzCase.OpenError = ErrorTooManyOpenFiles;
      break;
    case 7:
      fuzzCase.InputExists = false;
      break;
    default:
      break;
  }
  fuzzCase.Input.assign(reinterpret_cast<const char*>(data.data()), data.size());
  return fuzzCase;
}

std::int32_t CountAsRead(const std::string& input) {
  MemoryFileSystem files;
  files.Files[u"ordplan.txt"] = input;
  PendingIoResult pending;
  InputTextFile file(files, Windows1250(), pending);
  file.Bind(u"ordplan.txt");
  file.OpenForReading();
  std::int32_t count = 0;
  ReadJobCount(file, count);
  return count;
}

RunOutcome RunInMemory(const FuzzCase& fuzzCase, SearchWriter writer) {
  MemoryFileSystem files;
  if (fuzzCase.InputExists) files.Files[u"ordplan.txt"] = fuzzCase.Input;
  files.Files[u"ordplan.prn"] = std::string(EarlierReportSize, 'o');
  files.CreateError = fuzzCase.CreateError;
  files.OpenError = fuzzCase.OpenError;
  files.WriteFailsAfter = fuzzCase.WriteFailsAfter;
  files.WriteError = fuzzCase.WriteError;
  if (fuzzCase.LargeWritesFailWhole) files.WholeFailureAbove = DiskBlockSize;
  files.PartialStoreFails = fuzzCase.PartialStoreFails;

  RunOutcome outcome;
  auto run = std::make_unique<RunState>(files, Windows1250());
  try {
    Run(*run, writer);
    outcome.Succeeded = true;
  } catch (const RunFailure& failure) {
    run->ReportFile.Abandon();
    outcome.Kind = failure.Kind();
    outcome.Message = failure.Message();
    outcome.FailureText = FailureText(failure, "ordplan", 0);
  }
  run.reset();
  outcome.Report = files.Files[u"ordplan.prn"];
  outcome.WriteFailed = files.WriteCalls != files.WriteStored;
  return outcome;
}

std::string CheckOutcome(const FuzzCase& fuzzCase, const RunOutcome& outcome,
                         const RunOutcome* reference) {
  const std::int32_t count = CountAsRead(fuzzCase.Input);
  if (!outcome.Succeeded) {
    const std::string kind = CheckFailureKind(outcome, count);
    if (!kind.empty()) return kind;
  }

  // Failures of the file system come first and say what failed.
  const auto expectFailure = [&](IoError code, const std::string& report) -> std::string {
    if (outcome.Succeeded || outcome.Kind != "EInOutError" ||
        outcome.Message != IoErrorMessage(code)) {
      return "expected " + IoErrorMessage(code) + ", got " +
             (outcome.Succeeded ? "success" : outcome.Kind + ": " + outcome.Message);
    }
    if (outcome.Report != report) {
      return "the report is " + std::to_string(outcome.Report.size()) + " bytes, expected " +
             std::to_string(report.size());
    }
    return "";
  };
  if (fuzzCase.CreateError.Failed()) {
    // The earlier report is left exactly as it was.
    return expectFailure(fuzzCase.CreateError, std::string(EarlierReportSize, 'o'));
  }
  if (!fuzzCase.InputExists) return expectFailure(ErrorFileNotFound, "");
  if (fuzzCase.OpenError.Failed()) return expectFailure(fuzzCase.OpenError, "");

  if (outcome.WriteFailed) {
    // The report keeps what the system stored: the text of the run without the failure up to
    // the point where the writes began to fail, also where large writes fail whole, as
    // 128-byte writes would; or nothing, where a refused large write ended the run.
    const std::size_t stored = *fuzzCase.WriteFailsAfter;
    if (reference == nullptr || reference->Report.size() < stored) {
      return "a write failed beyond the report of the same run without the failure";
    }
    const bool triedAgain =
        fuzzCase.WriteError.GetKind() == FileResult::Kind::NoRoom || !fuzzCase.LargeWritesFailWhole;
    if (!triedAgain && outcome.Report.empty()) return expectFailure(fuzzCase.WriteError, "");
    return expectFailure(fuzzCase.WriteError, reference->Report.substr(0, stored));
  }
  if (reference != nullptr && !SameOutcome(outcome, *reference)) {
    return "a write failure that never struck changed the run";
  }

  if (outcome.Succeeded) {
    // The report itself is the reference's, byte for byte (CompareWithPrediction).
    if (count == 0 || count > MaxJobs) {
      return "a job count of " + std::to_string(count) + " succeeded";
    }
    return "";
  }
  if (outcome.Report.size() % 128 != 0) {
    return "after a failure the report is " + std::to_string(outcome.Report.size()) +
           " bytes, no whole number of 128-byte blocks";
  }
  if ((count > MaxJobs && outcome.Kind != "ERangeError") ||
      (count == 0 && outcome.Kind != "EInvalidOp") || count < 0) {
    return "a job count of " + std::to_string(count) + " failed with " + outcome.Kind;
  }
  if (outcome.Kind == "EInOutError" && outcome.Message != "Invalid numeric input") {
    return "an input/output failure that no file system failure caused: " + outcome.Message;
  }
  return "";
}

std::optional<RunOutcome> PredictOutcome(const FuzzCase& fuzzCase) {
  if (fuzzCase.CreateError.Failed()) {
    return FileFailure(fuzzCase.CreateError, std::string(EarlierReportSize, 'o'));
  }
  if (!fuzzCase.InputExists) return FileFailure(ErrorFileNotFound, "");
  if (fuzzCase.OpenError.Failed()) return FileFailure(fuzzCase.OpenError, "");

  const PlainRun plain = PlainRunOfInput(fuzzCase.Input);
  if (plain.Text.size() > MaxPredictedText) return std::nullopt;
  const bool failed = !plain.Kind.empty();
  const std::size_t handedOver =
      failed ? plain.Text.size() - plain.Text.size() % DiskBlockSize : plain.Text.size();
  std::size_t stored = std::min(handedOver, fuzzCase.WriteFailsAfter.value_or(SIZE_MAX));
  if (stored < handedOver && handedOver > DiskBlockSize && fuzzCase.LargeWritesFailWhole &&
      fuzzCase.WriteError.GetKind() != FileResult::Kind::NoRoom) {
    stored = 0;  // the refused write is the failure, and only a lack of room is tried again
  }
  RunOutcome predicted;
  predicted.Report = plain.Text.substr(0, stored);
  if (failed) {
    predicted.Kind = plain.Kind;
    predicted.Message = plain.Message;
  } else if (stored < handedOver) {
    predicted = FileFailure(fuzzCase.WriteError, std::move(predicted.Report));
  } else {
    predicted.Succeeded = true;
  }
  return predicted;
}

std::string CompareWithPrediction(const RunOutcome& outcome, const RunOutcome& predicted) {
  if (outcome.Succeeded != predicted.Succeeded || outcome.Kind != predicted.Kind ||
      outcome.Message != predicted.Message) {
    return "the run ended with " + Ending(outcome) + ", the reference predicts " +
           Ending(predicted);
  }
  if (outcome.Report != predicted.Report) {
    const auto [differs, unused] = std::mismatch(
        outcome.Report.begin(),
        outcome.Report.begin() + std::min(outcome.Report.size(), predicted.Report.size()),
        predicted.Report.begin());
    return "the report (" + std::to_string(outcome.Report.size()) +
           " bytes) differs from the reference's (" + std::to_string(predicted.Report.size()) +
           " bytes) from byte " + std::to_string(differs - outcome.Report.begin());
  }
  return "";
}

std::optional<std::string> CheckFuzzInput(std::span<const std::uint8_t> data) {
  const FuzzCase fuzzCase = DecodeFuzzInput(data);
  const bool readsInput =
      !fuzzCase.CreateError.Failed() && !fuzzCase.OpenError.Failed() && fuzzCase.InputExists;
  if (readsInput) {
    const std::int32_t count = CountAsRead(fuzzCase.Input);
    if (count > MaxFuzzedJobs && count <= MaxJobs) return std::nullopt;
  }
  const RunOutcome outcome = RunInMemory(fuzzCase);
  const std::optional<RunOutcome> predicted = PredictOutcome(fuzzCase);
  if (!predicted) return "a report too long for the reference to predict";
  if (const std::string difference = CompareWithPrediction(outcome, *predicted);
      !difference.empty()) {
    return difference;
  }
  if (!SameOutcome(outcome, RunInMemory(fuzzCase, SearchWriter::Plain))) {
    return "the run differs from the same run with the plain search";
  }
  if (!fuzzCase.WriteFailsAfter) return CheckOutcome(fuzzCase, outcome, nullptr);
  FuzzCase withoutFailure = fuzzCase;
  withoutFailure.WriteFailsAfter.reset();
  const RunOutcome reference = RunInMemory(withoutFailure);
  return CheckOutcome(fuzzCase, outcome, &reference);
}

}  // namespace ordplan
