// The Windows backend of the platform services: every service is a Win32 call.
//
// The report is opened with CreateFileW sharing only reading, so while one run writes it no
// other program can open it for writing (a second run fails with the sharing violation, 32).
// Error numbers are GetLastError's: 2, 4 and 5 are the ones ordplan's messages name.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "platform_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace ordplan {

namespace {

// The last error as a result: Windows's own numbers for a missing file (2), too many open
// files (4) and denied access (5) by their kind, every other one with its number; a lack of
// room (a full disk, a disk quota, a file too large for the file system) by its kind too.
// Windows has no interrupted call to tell apart.
FileResult LastError() {
  // ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
  constexpr DWORD diskQuotaExceeded = 1295;
  const DWORD error = ::GetLastError();
  switch (error) {
    case ERROR_DISK_FULL:         // 112
    case ERROR_HANDLE_DISK_FULL:  // 39
    case ERROR_FILE_TOO_LARGE:    // 223
    case diskQuotaExceeded:       // 1295
      return FileResult::NoRoom(static_cast<int>(error));
    case ERROR_SHARING_VIOLATION:  // 32
    case ERROR_LOCK_VIOLATION:     // 33
      return FileResult::Locked(static_cast<int>(error));
    case ERROR_FILE_EXISTS:  // 80
    case ERROR_ALREADY_EXISTS:
      return FileResult::Exists(static_cast<int>(error));
    case ERROR_FILE_NOT_FOUND:
      return ErrorFileNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
      return ErrorAccessDenied;
    default:
      return FileResult::System(static_cast<int>(error));
  }
}

// The name as Win32 wants it: UTF-16 (wchar_t is 16 bits on Windows), null-terminated.
std::wstring WideName(std::u16string_view name) { return std::wstring(name.begin(), name.end()); }

class WindowsFile final : public OsFile {
 public:
  // `folder`: the folder that holds the file, as the file was named ("" for the current one).
  WindowsFile(HANDLE handle, std::wstring folder) : handle_(handle), folder_(std::move(folder)) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  FileResult Read(void* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    DWORD read = 0;
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    if (!::ReadFile(handle_, buffer, request, &read, nullptr)) return LastError();
    got = read;
    return FileSuccess;
  }

  FileResult Write(const void* data, std::size_t size, std::size_t& stored) override {
    DWORD written = 0;
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    const bool succeeded = ::WriteFile(handle_, data, request, &written, nullptr);
    stored = written;
    return succeeded ? FileSuccess : LastError();
  }

  FileResult Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) ? FileSuccess : LastError();
  }

  // The room that the file's disk leaves to this user (a disk quota included).
  std::uint64_t RoomLeft() override {
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(folder_.empty() ? nullptr : folder_.c_str(), &available, nullptr,
                               nullptr)) {
      return UnknownRoom;
    }
    return available.QuadPart;
  }

 private:
  HANDLE handle_;
  std::wstring folder_;
};

// The folder part of a file's name, with its last separator ("" for a name without one).
std::wstring Folder(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

class WindowsFileSystem final : public FileSystem {
 public:
  FileResult CreateForWriting(std::u16string_view name, std::unique_ptr<OsFile>& file) override {
    // CREATE_ALWAYS empties an existing file only once the open has succeeded: a read-only
    // file or a directory fails with access denied, a file that another program holds
    // without sharing writing with the sharing violation, and either is left as it was.
    // The read-only attribute is also checked first: Wine shows a file without write
    // permission bits as read-only, yet run by root it would open and empty it.
    const std::wstring path = WideName(name);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return ErrorAccessDenied;
    }
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    file = std::make_unique<WindowsFile>(handle, Folder(path));
    return FileSuccess;
  }

  FileResult OpenForReading(std::u16string_view name, std::unique_ptr<OsFile>& file) override {
    // A directory fails with access denied, as it is opened without backup semantics.
    const HANDLE handle = ::CreateFileW(WideName(name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    file = std::make_unique<WindowsFile>(handle, std::wstring());  // only read
    return FileSuccess;
  }

  FileResult CreateNew(std::u16string_view name, std::unique_ptr<OsFile>& file) override {
    const std::wstring path = WideName(name);
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    file = std::make_unique<WindowsFile>(handle, Folder(path));
    return FileSuccess;
  }

  FileResult Replace(std::u16string_view from, std::u16string_view to) override {
    return ::MoveFileExW(WideName(from).c_str(), WideName(to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? FileSuccess
               : LastError();
  }

  FileResult Remove(std::u16string_view name) override {
    return ::DeleteFileW(WideName(name).c_str()) ? FileSuccess : LastError();
  }

  bool SameFile(std::u16string_view a, std::u16string_view b) override {
    BY_HANDLE_FILE_INFORMATION first, second;
    return Identify(a, first) && Identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
  }

 private:
  static bool Identify(std::u16string_view name, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE handle = ::CreateFileW(
        WideName(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
    ::CloseHandle(handle);
    return known;
  }
};

class WindowsCodePage final : public CodePage {
 public:
  explicit WindowsCodePage(UINT codePage) : codePage_(codePage) {}

  bool DecodeCharacter(std::span<const unsigned char> bytes, char16_t& unit) const override {
    // Room for two units, so that bytes forming more than one unit are told apart.
    wchar_t units[2];
    const int count = ::MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS,
                                            reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<int>(bytes.size()), units, 2);
    if (count != 1) return false;
    unit = static_cast<char16_t>(units[0]);
    return true;
  }

  void Encode(std::u16string_view text, std::string& out) const override {
    if (text.empty()) return;
    const wchar_t* units = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // No flags: a missing character becomes the code page's best fit where it defines one,
    // otherwise its default character.
    const int size =
        ::WideCharToMultiByte(codePage_, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    const int written = ::WideCharToMultiByte(codePage_, 0, units, length, out.data() + start, size,
                                              nullptr, nullptr);
    out.resize(start + static_cast<std::size_t>(std::max(written, 0)));
  }

 private:
  UINT codePage_;
};

}  // namespace

FileResult NothingStoredError() noexcept { return FileResult::System(ERROR_WRITE_FAULT); }

std::unique_ptr<CodePage> OpenWindowsCodePage(unsigned int codePage) {
  return std::make_unique<WindowsCodePage>(codePage);
}

void SetUpProcess(const char*) noexcept {
  // A closed standard handle is no descriptor that a file could take, no signal ends a process
  // whose write fails, and the system names the executable whenever asked (GetModuleFileNameW,
  // also once it is renamed): nothing to set up.
}

std::size_t ExecutableFileName(std::span<char> out) noexcept {
  // Room for the longest path Windows has (32,767 units), in static storage: this also serves
  // the message of a run that has no memory left.
  static wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
  std::wstring_view name = L"ordplan.exe";
  if (length > 0 && length < 32768) {
    const std::wstring_view full(path, length);
    const std::size_t slash = full.find_last_of(L"\\/");
    name = slash == std::wstring_view::npos ? full : full.substr(slash + 1);
  }
  // The console's output code page; standard error redirected to a file or a pipe has no
  // console, and then the name goes out in the ANSI code page.
  UINT codePage = ::GetConsoleOutputCP();
  if (codePage == 0) codePage = ::GetACP();
  const int written = ::WideCharToMultiByte(
      codePage, 0, name.data(), static_cast<int>(name.size()), out.data(),
      static_cast<int>(std::min<std::size_t>(out.size(), 0x7FFFFFFF)), nullptr, nullptr);
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

std::uintptr_t ImageBase() noexcept {
  return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

std::string SystemErrorText(int number) {
  wchar_t* words = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(number), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string text;
  if (length > 0) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    text.resize(static_cast<std::size_t>(std::max(size, 0)));
    ::WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(length), text.data(), size, nullptr,
                          nullptr);
  }
  if (words != nullptr) ::LocalFree(words);
  while (!text.empty() &&
         (text.back() == '.' || text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

bool WithMappedMemory(void (*access)(void* context), void* context) noexcept {
  access(context);  // nothing is mapped on Windows: OsFile::MapForReading declines
  return true;
}

bool WriteStandardOutput(std::string_view bytes) noexcept {
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (!::WriteFile(handle, bytes.data(), request, &written, nullptr) || written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::vector<std::u16string> ProgramArguments(int, char**) {
  return SplitCommandLine(reinterpret_cast<const char16_t*>(::GetCommandLineW()));
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  // The program's name: up to the first blank, or between quotes, taken as it is.
  std::size_t at = 0;
  if (at < line.size() && line[at] == u'"') {
    const std::size_t end = line.find(u'"', 1);
    at = end == std::u16string_view::npos ? line.size() : end + 1;
  } else {
    while (at < line.size() && line[at] != u' ' && line[at] != u'\t') ++at;
  }
  // The arguments, split at blanks outside quotes: 2n backslashes before a quote are n
  // backslashes and the quote opens or closes; 2n + 1 are n and a quote of the text; other
  // backslashes are themselves; inside quotes, two quotes are one quote of the text.
  std::vector<std::u16string> arguments;
  for (;;) {
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t')) ++at;
    if (at >= line.size()) break;
    std::u16string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || (line[at] != u' ' && line[at] != u'\t'))) {
      std::size_t backslashes = 0;
      while (at < line.size() && line[at] == u'\\') {
        ++backslashes;
        ++at;
      }
      if (at < line.size() && line[at] == u'"') {
        argument.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          argument += u'"';
        } else if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
          argument += u'"';
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        argument.append(backslashes, u'\\');
        if (at < line.size() && (quoted || (line[at] != u' ' && line[at] != u'\t'))) {
          argument += line[at++];
        }
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

void WriteStandardErrorDirectly(std::string_view bytes) noexcept {
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (!::WriteFile(handle, bytes.data(), request, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

SystemServices OpenSystemServices() {
  const UINT ansiCodePage = ::GetACP();  // taken once, for the whole run
  return SystemServices{std::make_unique<WindowsFileSystem>(), OpenWindowsCodePage(ansiCodePage)};
}

}  // namespace ordplan
