// Operating-system services used by ordplan: files, the code page and the process.
//
// Every service sits behind this one header. Each operating system has its own backend file
// (platform_posix.cpp, platform_win32.cpp); no other module calls the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ordplan {

// The result of a file operation. A failure is either one of the three that ordplan's messages
// name (a missing file, denied access, too many open files), told apart by its kind, or any
// other failure of the system, which keeps the system's own error number whatever it is: on
// Linux EIO is 5 and EINTR 4, the numbers those messages are shown with elsewhere, and a
// system error with such a number is still shown as "I/O error 5". Two of those other
// failures have a kind of their own, as the report's writer treats them apart (ReportBuffer):
// a write call that a signal interrupted before it stored anything (EINTR), and a lack of
// room (a full disk, a quota, a file-size limit); each backend knows its system's numbers for
// them, and they keep those numbers. Two more kinds serve the report view: a file that another
// program holds (a lock, or on Windows no sharing: the open fails), and a new file whose name
// is taken.
class FileResult {
 public:
  enum class Kind : std::uint8_t {
    Success,
    FileNotFound,
    TooManyOpenFiles,
    AccessDenied,
    SystemError,
    Interrupted,
    NoRoom,
    Locked,
    Exists,
  };

  constexpr FileResult() = default;
  static constexpr FileResult Named(Kind kind) { return FileResult(kind, 0); }
  static constexpr FileResult System(int number) { return FileResult(Kind::SystemError, number); }
  static constexpr FileResult Interrupted(int number) {
    return FileResult(Kind::Interrupted, number);
  }
  static constexpr FileResult NoRoom(int number) { return FileResult(Kind::NoRoom, number); }
  static constexpr FileResult Locked(int number) { return FileResult(Kind::Locked, number); }
  static constexpr FileResult Exists(int number) { return FileResult(Kind::Exists, number); }

  constexpr bool Failed() const { return kind_ != Kind::Success; }
  constexpr Kind GetKind() const { return kind_; }
  // The system's own error number of a SystemError, Interrupted, NoRoom, Locked or Exists; 0
  // for every other kind.
  constexpr int SystemNumber() const { return number_; }

  friend constexpr bool operator==(const FileResult&, const FileResult&) = default;

 private:
  constexpr FileResult(Kind kind, int number) : kind_(kind), number_(number) {}
  Kind kind_ = Kind::Success;
  int number_ = 0;
};

inline constexpr FileResult FileSuccess{};
inline constexpr FileResult ErrorFileNotFound = FileResult::Named(FileResult::Kind::FileNotFound);
inline constexpr FileResult ErrorTooManyOpenFiles =
    FileResult::Named(FileResult::Kind::TooManyOpenFiles);
inline constexpr FileResult ErrorAccessDenied = FileResult::Named(FileResult::Kind::AccessDenied);

// An open file. Its calls never throw.
class OsFile {
 public:
  virtual ~OsFile() = default;

  // Reads at most `size` bytes into `buffer` and sets `got` to the number read: 0 means the
  // physical end of the file.
  virtual FileResult Read(void* buffer, std::size_t size, std::size_t& got) = 0;

  // Makes one write call to the operating system with the `size` bytes (size > 0) and sets
  // `stored` to the number of them it took, from the first on: fewer than `size` (a short
  // count) or even none without a failure are the system's answers too, as are failures after
  // it took part (stored > 0). Nothing is tried again here: the caller decides (ReportBuffer).
  virtual FileResult Write(const void* data, std::size_t size, std::size_t& stored) = 0;

  // Closes the file. The object may be destroyed afterwards whatever the result.
  virtual FileResult Close() = 0;

  // Reading a large file without copying it: where the system can map the file into memory
  // (a regular file, on a system that maps), sets `view` to its bytes from `offset`, `size` of
  // them or fewer where the file ends (none from its end on), and returns true; otherwise
  // returns false and Read serves. A view lasts until the next call or the file's end. Should
  // another program shorten the file meanwhile, touching what the view lost is a fault: touch
  // a view only within WithMappedMemory.
  virtual bool MapForReading(std::uint64_t offset, std::size_t size, std::string_view& view) {
    (void)offset;
    (void)size;
    view = {};
    return false;
  }

  // The bytes that the file system says it can still take (the room left to an unprivileged
  // user, which excludes space kept for the administrator), or UnknownRoom where it gives no
  // figures (a pipe, a terminal, a file system that reports no size). Asked before a large
  // write (ReportBuffer); never fails.
  static constexpr std::uint64_t UnknownRoom = UINT64_MAX;
  virtual std::uint64_t RoomLeft() = 0;
};

// The failure that a write call which stored nothing and named no error counts as: the
// system's number for an input/output error (EIO, 5, on Linux; ERROR_WRITE_FAULT, 29, on
// Windows), as such a call would store nothing however often it were made.
FileResult NothingStoredError() noexcept;

// Opens files by name, relative names against the current directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates the file for writing, or empties it if it exists. While it is open, other
  // programs may read it but not write it. The file is first secured against other writers,
  // then looked at, then emptied, so that a run never empties, or skips emptying, a file that
  // another run still writes. On failure `file` stays empty and an existing file is left as
  // it was.
  virtual FileResult CreateForWriting(std::u16string_view name, std::unique_ptr<OsFile>& file) = 0;

  // Opens an existing file for reading. While it is open, other programs may read it but
  // not write it.
  virtual FileResult OpenForReading(std::u16string_view name, std::unique_ptr<OsFile>& file) = 0;

  // Creates a new file for writing; fails with an Exists result when the name is taken.
  virtual FileResult CreateNew(std::u16string_view name, std::unique_ptr<OsFile>& file) = 0;

  // Gives the file `from` the name `to`, in place of any file of that name, in one step.
  virtual FileResult Replace(std::u16string_view from, std::u16string_view to) = 0;

  virtual FileResult Remove(std::u16string_view name) = 0;

  // Whether both names are one existing file (false where either is no file).
  virtual bool SameFile(std::u16string_view a, std::u16string_view b) = 0;
};

// The code page of the report and of the input: text inside the program is UTF-16.
class CodePage {
 public:
  virtual ~CodePage() = default;

  // True when `bytes` form exactly one complete character that converts to a single UTF-16
  // code unit, which is then stored in `unit`.
  virtual bool DecodeCharacter(std::span<const unsigned char> bytes, char16_t& unit) const = 0;

  // Appends `text` converted to the code page; a character the code page lacks becomes the
  // code page's replacement.
  virtual void Encode(std::u16string_view text, std::string& out) const = 0;
};

// The services of the system ordplan runs on that tests replace, chosen by the build.
struct SystemServices {
  std::unique_ptr<FileSystem> Files;
  std::unique_ptr<ordplan::CodePage> CodePage;
};
SystemServices OpenSystemServices();

// Sets the process up, allocating nothing; main calls it once, before any file is opened: the
// standard streams that are closed are opened on the null device, so that neither the report
// nor the input can take their place and the failure message never goes into a file of the
// run; a write that the system refuses (beyond a file-size limit, into a pipe or FIFO without
// a reader) fails with an error number instead of ending the process with a signal; and the
// executable's name is taken for the failure message, before the executable can be deleted or
// replaced. `invokedAs` is main's argv[0] (or nullptr), the name the program was started by,
// which names it where the system cannot (POSIX systems without /proc).
void SetUpProcess(const char* invokedAs) noexcept;

// What the failure message needs, usable at any time without allocating (also by a run that
// has no memory left):
// - the file name of the running executable, without its directory, in the encoding of the
//   standard error stream, copied into `out` and cut to its size; returns the length. Room of
//   ExecutableNameRoom bytes holds any name (255 bytes on POSIX systems, 260 UTF-16 units of
//   up to 4 bytes each on Windows). On POSIX systems it is the name SetUpProcess took
//   ("ordplan" before);
// - the address at which the executable's image is loaded (its first byte);
// - writing bytes to standard error (converted there to the console's code page where the
//   system has one); a failed write loses them.
std::size_t ExecutableFileName(std::span<char> out) noexcept;
// Runs `access` on `context`, which reads memory that MapForReading mapped, and returns true;
// or, where the mapping loses a page under it (another program shortened the file: SIGBUS on
// POSIX systems), leaves `access` at once and returns false, the process going on. `access`
// must hold nothing that needs cleaning up (it is left without unwinding).
bool WithMappedMemory(void (*access)(void* context), void* context) noexcept;

// The system's own words for its error number `number`, in UTF-8, without a final period
// ("No such file or directory"); "" where it has none.
std::string SystemErrorText(int number);
// Writes all of `bytes` to standard output; false when that fails.
bool WriteStandardOutput(std::string_view bytes) noexcept;
// The program's arguments after its name, as the system gives them: on POSIX systems argv's
// bytes read as UTF-8 (a byte that is no part of UTF-8 kept as the unit 0xDC00 + byte, which
// the file names of FileSystem turn back into that byte), on Windows the command line's own
// UTF-16 split as the C runtime splits it.
std::vector<std::u16string> ProgramArguments(int argc, char** argv);
inline constexpr std::size_t ExecutableNameRoom = 4 * 260;
std::uintptr_t ImageBase() noexcept;
void WriteStandardErrorDirectly(std::string_view bytes) noexcept;

}  // namespace ordplan
