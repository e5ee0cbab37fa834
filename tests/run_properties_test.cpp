#include "run_properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ordplan {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Every input the fuzzer found a fault with, and every seed, still keeps every property.
TEST(FuzzInputs, RegressionsAndSeedsKeepEveryProperty) {
  std::size_t replayed = 0;
  for (const char* directory : {"regressions", "corpus"}) {
    if (!fs::exists(fs::path(ORDPLAN_FUZZ_DIR) / directory)) continue;  // no regressions yet
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(ORDPLAN_FUZZ_DIR) / directory)) {
      SCOPED_TRACE(entry.path().string());
      const std::optional<std::string> problem = CheckFuzzInput(ReadBytes(entry.path()));
      if (problem) {
        EXPECT_EQ(*problem, "");
        ++replayed;
      }
    }
  }
  EXPECT_GT(replayed, 0u);
}

TEST(FuzzInputs, ControlByteChoosesTheInjectedFailures) {
  struct Case {
    std::vector<std::uint8_t> data;
    std::optional<std::size_t> writeFailsAfter;
    FileResult writeError, createError, openError;
    bool inputExists;
    std::string input;
    bool largeWritesFailWhole = false;
    bool partialStoreFails = false;
  };
  const FileResult none, full = FileResult::NoRoom(28);
  const Case cases[] = {
      {{}, std::nullopt, full, none, none, true, ""},
      {{0x00, '1', '\n'}, std::nullopt, full, none, none, true, "1\n"},
      {{0x01, 0x80, 0x01, 0x00, '2'}, 384, full, none, none, true, "2"},
      {{0x07, 0x01}, 1, FileResult::System(11), none, none, true, ""},
      {{0x05, 0x01}, 1, FileResult::System(5), none, none, true, ""},
      {{0x41, 0x00, 0x02, 0x00, '3'}, 512, full, none, none, true, "3", true},
      {{0x83, 0x00, 0x02, 0x00, '3'},
       512,
       FileResult::NoRoom(27),
       none,
       none,
       true,
       "3",
       false,
       true},
      {{0x18, 'x'}, std::nullopt, full, ErrorAccessDenied, none, true, "x"},
      {{0x20}, std::nullopt, full, FileResult::System(11), none, true, ""},
      {{0x28}, std::nullopt, full, none, ErrorAccessDenied, true, ""},
      {{0x30}, std::nullopt, full, none, ErrorTooManyOpenFiles, true, ""},
      {{0x3B, 0, 0, 0, '1'}, 0, FileResult::NoRoom(27), none, none, false, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.empty() ? -1 : c.data[0]);
    const FuzzCase fuzzCase = DecodeFuzzInput(c.data);
    EXPECT_EQ(fuzzCase.WriteFailsAfter, c.writeFailsAfter);
    if (c.writeFailsAfter) {
      EXPECT_EQ(fuzzCase.WriteError, c.writeError);
    }
    EXPECT_EQ(fuzzCase.CreateError, c.createError);
    EXPECT_EQ(fuzzCase.OpenError, c.openError);
    EXPECT_EQ(fuzzCase.InputExists, c.inputExists);
    EXPECT_EQ(fuzzCase.LargeWritesFailWhole, c.largeWritesFailWhole);
    EXPECT_EQ(fuzzCase.PartialStoreFails, c.partialStoreFails);
    EXPECT_EQ(fuzzCase.Input, c.input);
  }
}

std::string ThreeJobsReport() {
  std::ifstream in(fs::path(ORDPLAN_RUNS_DIR) / "three_jobs.prn", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The reference's prediction, with the file system's failures, for the three jobs of the
// golden report three_jobs.prn (2351 bytes).
TEST(FuzzInputs, ReferencePredictsHowTheRunEnds) {
  const std::string report = ThreeJobsReport();
  ASSERT_EQ(report.size(), 2351u);
  const std::string earlier(EarlierReportSize, 'o');
  struct Case {
    const char* name;
    std::optional<std::size_t> writeFailsAfter;
    FileResult writeError, createError, openError;
    bool inputExists;
    bool largeWritesFailWhole;
    std::string message;  // "" for success
    std::string report;
    bool partialStoreFails = false;
  };
  const FileResult none, full = FileResult::NoRoom(28), eio = FileResult::System(5);
  const Case cases[] = {
      {"no failure", std::nullopt, full, none, none, true, false, "", report},
      {"the disk holds all of it", 2351, full, none, none, true, false, "", report},
      {"the disk holds one byte less", 2350, eio, none, none, true, false, "I/O error 5",
       report.substr(0, 2350)},
      {"the disk holds 200 bytes", 200, full, none, none, true, false, "I/O error 28",
       report.substr(0, 200)},
      {"the disk holds 2250 bytes, EFBIG", 2250, FileResult::NoRoom(27), none, none, true, false,
       "I/O error 27", report.substr(0, 2250)},
      {"the write that stores part fails", 2250, FileResult::NoRoom(27), none, none, true, false,
       "I/O error 27", report.substr(0, 2250), true},
      {"EIO where the write stores part", 2250, eio, none, none, true, false, "I/O error 5",
       report.substr(0, 2250), true},
      {"large writes fail whole", 300, FileResult::NoRoom(27), none, none, true, true,
       "I/O error 27", report.substr(0, 300)},
      {"a large write fails whole with EIO", 300, eio, none, none, true, true, "I/O error 5", ""},
      {"the disk holds nothing", 0, FileResult::System(11), none, none, true, false, "I/O error 11",
       ""},
      {"the report is denied", 0, full, ErrorAccessDenied, none, true, false, "File access denied",
       earlier},
      {"the report is held", std::nullopt, full, FileResult::System(11), none, true, false,
       "I/O error 11", earlier},
      {"no input", std::nullopt, full, none, none, false, false, "File not found", ""},
      {"too many open files", 100, full, none, ErrorTooManyOpenFiles, true, false,
       "Too many open files", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FuzzCase fuzzCase;
    fuzzCase.Input = "3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n";
    fuzzCase.WriteFailsAfter = c.writeFailsAfter;
    fuzzCase.WriteError = c.writeError;
    fuzzCase.CreateError = c.createError;
    fuzzCase.OpenError = c.openError;
    fuzzCase.InputExists = c.inputExists;
    fuzzCase.LargeWritesFailWhole = c.largeWritesFailWhole;
    fuzzCase.PartialStoreFails = c.partialStoreFails;
    const std::optional<RunOutcome> predicted = PredictOutcome(fuzzCase);
    ASSERT_TRUE(predicted);
    EXPECT_EQ(predicted->Succeeded, c.message.empty());
    EXPECT_EQ(predicted->Kind, c.message.empty() ? "" : "EInOutError");
    EXPECT_EQ(predicted->Message, c.message);
    EXPECT_EQ(predicted->Report, c.report);
    EXPECT_EQ(CompareWithPrediction(RunInMemory(fuzzCase), *predicted), "");
  }
}

// A failure of the run itself keeps its message, whatever the disk holds; the report keeps its
// whole blocks only, here none.
TEST(FuzzInputs, ReferencePredictsTheRunsOwnFailures) {
  struct Case {
    const char* input;
    std::optional<std::size_t> writeFailsAfter;
    const char* kind;
  };
  for (const Case& c :
       {Case{"0\r\n", std::nullopt, "EInvalidOp"}, Case{"0", 10, "EInvalidOp"},
        Case{"1\r\nA 0 1\r\n", 0, "EZeroDivide"}, Case{"12\r\n", std::nullopt, "ERangeError"},
        Case{"$\r\n", 5, "EInOutError"}}) {
    SCOPED_TRACE(c.input);
    FuzzCase fuzzCase;
    fuzzCase.Input = c.input;
    fuzzCase.WriteFailsAfter = c.writeFailsAfter;
    const std::optional<RunOutcome> predicted = PredictOutcome(fuzzCase);
    ASSERT_TRUE(predicted);
    EXPECT_FALSE(predicted->Succeeded);
    EXPECT_EQ(predicted->Kind, c.kind);
    EXPECT_EQ(predicted->Report, "");
    EXPECT_EQ(CompareWithPrediction(RunInMemory(fuzzCase), *predicted), "");
  }
}

// The byte check itself: outcomes that differ from the prediction in any way are caught.
TEST(FuzzInputs, DifferencesFromThePredictionAreCaught) {
  FuzzCase full;
  full.Input = "3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n";
  full.WriteFailsAfter = 1000;
  const std::optional<RunOutcome> predicted = PredictOutcome(full);
  ASSERT_TRUE(predicted);
  const RunOutcome good = RunInMemory(full);
  ASSERT_EQ(CompareWithPrediction(good, *predicted), "");

  RunOutcome byteFlipped = good, shorter = good, longer = good, otherMessage = good,
             otherKind = good, succeeded = good;
  byteFlipped.Report[517] ^= 1;
  shorter.Report.pop_back();
  longer.Report += ThreeJobsReport()[1000];
  otherMessage.Message = "I/O error 27";
  otherKind.Kind = "EInvalidOp";
  succeeded.Succeeded = true;
  succeeded.Kind = succeeded.Message = "";
  for (const RunOutcome* outcome :
       {&byteFlipped, &shorter, &longer, &otherMessage, &otherKind, &succeeded}) {
    SCOPED_TRACE(outcome - &byteFlipped);
    EXPECT_NE(CompareWithPrediction(*outcome, *predicted), "");
  }
  EXPECT_EQ(CompareWithPrediction(byteFlipped, *predicted),
            "the report (1000 bytes) differs from the reference's (1000 bytes) from byte 517");
}

// The checker itself: outcomes that break a property are caught.
TEST(FuzzInputs, BrokenOutcomesAreCaught) {
  FuzzCase threeJobs;
  threeJobs.Input = "3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n";
  const RunOutcome good = RunInMemory(threeJobs);
  ASSERT_TRUE(good.Succeeded);
  ASSERT_EQ(CheckOutcome(threeJobs, good, nullptr), "");

  FuzzCase zeroTime;
  zeroTime.Input = "1\r\nA 0 5\r\n";
  const RunOutcome failed = RunInMemory(zeroTime);
  ASSERT_EQ(failed.Kind, "EZeroDivide");
  ASSERT_EQ(CheckOutcome(zeroTime, failed, nullptr), "");

  FuzzCase full = threeJobs;
  full.WriteFailsAfter = 200;
  const RunOutcome cut = RunInMemory(full);
  ASSERT_TRUE(cut.WriteFailed);
  ASSERT_EQ(CheckOutcome(full, cut, &good), "");

  struct Case {
    const char* name;
    const FuzzCase& fuzzCase;
    RunOutcome outcome;
    const RunOutcome* reference;
  };
  RunOutcome partBlock = failed, message = failed, text = failed, kind = failed, wrongCut = cut,
             createdAnyway = good;
  partBlock.Report = std::string(200, 'x');
  message.Message = "Division by zero";
  text.FailureText.replace(text.FailureText.find(" at ") + 4, 1, "g");
  kind.Kind = "EOverflow";
  wrongCut.Report.back() ^= 1;
  FuzzCase createFails = threeJobs;
  createFails.CreateError = ErrorAccessDenied;
  const Case cases[] = {
      {"part of a block after a failure", zeroTime, partBlock, nullptr},
      {"another message", zeroTime, message, nullptr},
      {"malformed location", zeroTime, text, nullptr},
      {"unknown kind", zeroTime, kind, nullptr},
      {"stored bytes that differ", full, wrongCut, &good},
      {"a run whose report could not be created", createFails, createdAnyway, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(CheckOutcome(c.fuzzCase, c.outcome, c.reference), "");
  }
}

}  // namespace
}  // namespace ordplan
