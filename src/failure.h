// How a failure ends a run: every failure is a RunFailure exception that travels to main,
// which writes its message to standard error and ends the process with exit code 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "platform.h"

namespace ordplan {

// A failure that ends the run. `Kind` names its class ("EInOutError", "EZeroDivide",
// "EInvalidOp", "EOverflow", "ERangeError", "EOutOfMemory"), `Message` says what happened, and
// `Address` is the code address of the call site that raised it.
class RunFailure : public std::exception {
 public:
  RunFailure(std::string kind, std::string message, std::uintptr_t address)
      : kind_(std::move(kind)), message_(std::move(message)), address_(address) {}

  const std::string& Kind() const { return kind_; }
  const std::string& Message() const { return message_; }
  std::uintptr_t Address() const { return address_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string kind_;
  std::string message_;
  std::uintptr_t address_;
};

// A failure that CheckIo raises: a file operation's failure (platform.h), which keeps its
// kind or its system error number (an interruption and a lack of room are system errors
// here, with their numbers), or a malformed number in the input.
class IoError {
 public:
  enum class Kind : std::uint8_t {
    None,
    FileNotFound,
    TooManyOpenFiles,
    AccessDenied,
    InvalidNumber,
    SystemError,
  };

  constexpr IoError() = default;
  constexpr IoError(FileResult result)  // NOLINT: a file operation's result is an IoError
      : kind_(FromFile(result.GetKind())), number_(result.SystemNumber()) {}
  static constexpr IoError InvalidNumber() {
    IoError error;
    error.kind_ = Kind::InvalidNumber;
    return error;
  }

  constexpr bool Failed() const { return kind_ != Kind::None; }
  constexpr Kind GetKind() const { return kind_; }
  // The system's own error number of a SystemError; 0 for every other kind.
  constexpr int SystemNumber() const { return number_; }

  friend constexpr bool operator==(const IoError&, const IoError&) = default;

 private:
  static constexpr Kind FromFile(FileResult::Kind kind) {
    switch (kind) {
      case FileResult::Kind::Success:
        return Kind::None;
      case FileResult::Kind::FileNotFound:
        return Kind::FileNotFound;
      case FileResult::Kind::TooManyOpenFiles:
        return Kind::TooManyOpenFiles;
      case FileResult::Kind::AccessDenied:
        return Kind::AccessDenied;
      case FileResult::Kind::SystemError:
      case FileResult::Kind::Interrupted:
      case FileResult::Kind::NoRoom:
      case FileResult::Kind::Locked:
      case FileResult::Kind::Exists:
        break;
    }
    return Kind::SystemError;
  }

  Kind kind_ = Kind::None;
  int number_ = 0;
};

// What a malformed or out-of-range number records.
inline constexpr IoError ErrorInvalidNumber = IoError::InvalidNumber();

// The input/output result of the run: the last failed file operation or malformed number,
// none pending when it has not Failed(). File operations record into it and carry on; CheckIo
// raises it.
struct PendingIoResult {
  IoError Error;

  // A later failure replaces an earlier one.
  void Record(IoError error) { Error = error; }
};

// The message of an input/output error, chosen by its kind: "File not found", "Too many open
// files", "File access denied", "Invalid numeric input", and for a system error "I/O error N"
// with the system's own number N, whatever it is (5 included).
std::string IoErrorMessage(IoError error);

// Raisers of each kind of failure. They are never inlined, so the address they record is the
// return address into the code that called them.
[[noreturn]] void RaiseIoError(IoError error);
[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseInvalidOperation();
[[noreturn]] void RaiseRangeError(std::string message);

// Raises the pending input/output failure, if any, after clearing it.
inline void CheckIo(PendingIoResult& pending) {
  if (pending.Error.Failed()) [[unlikely]] {
    const IoError error = pending.Error;
    pending.Error = IoError();
    RaiseIoError(error);
  }
}

// The failure message for standard error: "Exception KIND in module MODULE at LOCATION.",
// then the failure's message with a period added where it has none, then an empty line, each
// line ended by CR LF. The location is the failure's address counted from `imageBase`, as
// eight upper-case hexadecimal digits.
std::string FailureText(const RunFailure& failure, const std::string& module,
                        std::uintptr_t imageBase);

// Installs the handler of failed allocations; main does so before anything else. It sets
// OutOfMemoryReserve bytes aside and gives them back at the first allocation that fails, which
// then throws std::bad_alloc: the exception, its way to main's handler and the failure message
// all find memory. Should memory fail again, or the reserve not be had at all, the handler
// writes the out-of-memory message itself, without allocating, and ends the process with exit
// code 1: a run never ends through std::terminate for lack of memory.
void InstallOutOfMemoryHandler() noexcept;
inline constexpr std::size_t OutOfMemoryReserve = 64 * 1024;

// Writes the message of a run that ran out of memory, built on the stack without allocating:
// "Exception EOutOfMemory in module NAME at 00000000." and "Out of memory.", laid out as
// FailureText lays out every failure.
void WriteOutOfMemoryMessage() noexcept;

}  // namespace ordplan
