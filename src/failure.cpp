#include "failure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace ordplan {

namespace {

[[noreturn, gnu::noinline]] void Raise(std::string kind, std::string message,
                                       std::uintptr_t address) {
  throw RunFailure(std::move(kind), std::move(message), address);
}

std::uintptr_t CallerAddress(void* returnAddress) {
  return reinterpret_cast<std::uintptr_t>(returnAddress);
}

}  // namespace

std::string IoErrorMessage(IoError error) {
  switch (error.GetKind()) {
    case IoError::Kind::FileNotFound:
      return "File not found";
    case IoError::Kind::TooManyOpenFiles:
      return "Too many open files";
    case IoError::Kind::AccessDenied:
      return "File access denied";
    case IoError::Kind::InvalidNumber:
      return "Invalid numeric input";
    case IoError::Kind::None:
    case IoError::Kind::SystemError:
      break;
  }
  return "I/O error " + std::to_string(error.SystemNumber());
}

[[gnu::noinline]] void RaiseIoError(IoError error) {
  Raise("EInOutError", IoErrorMessage(error), CallerAddress(__builtin_return_address(0)));
}

[[gnu::noinline]] void RaiseZeroDivide() {
  Raise("EZeroDivide", "Floating point division by zero",
        CallerAddress(__builtin_return_address(0)));
}

[[gnu::noinline]] void RaiseInvalidOperation() {
  Raise("EInvalidOp", "Invalid floating point operation",
        CallerAddress(__builtin_return_address(0)));
}

[[gnu::noinline]] void RaiseRangeError(std::string message) {
  Raise("ERangeError", std::move(message), CallerAddress(__builtin_return_address(0)));
}

std::string FailureText(const RunFailure& failure, const std::string& module,
                        std::uintptr_t imageBase) {
  char location[16];
  std::snprintf(location, sizeof location, "%08X",
                static_cast<unsigned>((failure.Address() - imageBase) & 0xFFFFFFFFu));
  std::string text = "Exception " + failure.Kind() + " in module " + module + " at " + location +
                     ".\r\n" + failure.Message();
  if (text.back() != '.') text += '.';
  text += "\r\n\r\n";
  return text;
}

namespace {

constexpr const char* OutOfMemoryKind = "EOutOfMemory";
constexpr const char* OutOfMemoryMessage = "Out of memory";

char* reserve = nullptr;

}  // namespace

void WriteOutOfMemoryMessage() noexcept {
  // Room for the longest name and the message's own texts (66 bytes), so nothing is cut.
  char text[ExecutableNameRoom + 128];
  std::size_t length = 0;
  const auto add = [&](std::string_view part) {
    const std::size_t size = std::min(part.size(), sizeof text - length);
    std::memcpy(text + length, part.data(), size);
    length += size;
  };
  char name[ExecutableNameRoom];
  add("Exception ");
  add(OutOfMemoryKind);
  add(" in module ");
  // The name never outgrows its room; the bound says so to the compiler too.
  add(std::string_view(name, std::min(ExecutableFileName(name), sizeof name)));
  add(" at 00000000.\r\n");
  add(OutOfMemoryMessage);
  add(".\r\n\r\n");
  WriteStandardErrorDirectly(std::string_view(text, length));
}

namespace {

void OnAllocationFailure() {
  if (reserve == nullptr) {
    WriteOutOfMemoryMessage();
    std::_Exit(1);
  }
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void InstallOutOfMemoryHandler() noexcept {
  // malloc, as the reserve may not be had: operator new (nothrow included) would throw, and
  // with memory this short even the exception may not be had.
  if (reserve == nullptr) reserve = static_cast<char*>(std::malloc(OutOfMemoryReserve));
  std::set_new_handler(OnAllocationFailure);
}

}  // namespace ordplan
