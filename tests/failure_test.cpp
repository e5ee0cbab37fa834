#include "failure.h"

#include <gtest/gtest.h>

namespace ordplan {
namespace {

// The named messages follow the kind; a system error shows its own number, also the numbers
// that the named messages are known by (EIO is 5, EINTR 4, EISCONN 106 on Linux).
TEST(IoErrorMessage, ByKindNotByNumber) {
  struct Case {
    IoError error;
    const char* message;
  };
  for (const Case& c :
       {Case{ErrorFileNotFound, "File not found"},
        Case{ErrorTooManyOpenFiles, "Too many open files"},
        Case{ErrorAccessDenied, "File access denied"},
        Case{ErrorInvalidNumber, "Invalid numeric input"},
        Case{FileResult::System(32), "I/O error 32"}, Case{FileResult::System(28), "I/O error 28"},
        Case{FileResult::System(3), "I/O error 3"}, Case{FileResult::System(2), "I/O error 2"},
        Case{FileResult::System(4), "I/O error 4"}, Case{FileResult::System(5), "I/O error 5"},
        Case{FileResult::System(106), "I/O error 106"}}) {
    SCOPED_TRACE(c.message);
    EXPECT_TRUE(c.error.Failed());
    EXPECT_EQ(IoErrorMessage(c.error), c.message);
  }
  EXPECT_FALSE(IoError(FileSuccess).Failed());
}

TEST(CheckIo, RaisesAndClearsThePendingCode) {
  PendingIoResult pending;
  EXPECT_NO_THROW(CheckIo(pending));
  pending.Record(ErrorAccessDenied);
  pending.Record(ErrorFileNotFound);  // a later failure replaces the earlier one
  try {
    CheckIo(pending);
    FAIL() << "nothing raised";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.Kind(), "EInOutError");
    EXPECT_EQ(failure.Message(), "File not found");
  }
  EXPECT_FALSE(pending.Error.Failed());
  EXPECT_NO_THROW(CheckIo(pending));
}

TEST(FailureText, MessageLayout) {
  const RunFailure failure("EInOutError", "File not found", 0x401234);
  EXPECT_EQ(FailureText(failure, "ordplan.exe", 0x400000),
            "Exception EInOutError in module ordplan.exe at 00001234.\r\nFile not found.\r\n\r\n");
  const RunFailure dotted("EInvalidOp", "Ends with a period.", 0xABCDEF);
  EXPECT_EQ(FailureText(dotted, "x", 0),
            "Exception EInvalidOp in module x at 00ABCDEF.\r\nEnds with a period.\r\n\r\n");
}

TEST(Raisers, KindsAndMessages) {
  struct Case {
    void (*raise)();
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {[] { RaiseZeroDivide(); }, "EZeroDivide", "Floating point division by zero"},
      {[] { RaiseInvalidOperation(); }, "EInvalidOp", "Invalid floating point operation"},
      {[] { RaiseIoError(ErrorInvalidNumber); }, "EInOutError", "Invalid numeric input"},
      {[] { RaiseIoError(FileResult::System(106)); }, "EInOutError", "I/O error 106"},
      {[] { RaiseRangeError("Job count 11 exceeds the maximum of 10"); }, "ERangeError",
       "Job count 11 exceeds the maximum of 10"},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.Kind(), c.kind);
      EXPECT_EQ(failure.Message(), c.message);
      EXPECT_NE(failure.Address(), 0u);
    }
  }
}

}  // namespace
}  // namespace ordplan
