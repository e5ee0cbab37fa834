// The POSIX backend of the platform services.
//
// Sharing is kept with advisory locks: the report is locked exclusively and the input shared,
// both without waiting, so a second ordplan in the same directory fails instead of mixing its
// report with the first one's. A lock held elsewhere fails the open with the lock's error.
#include "platform_posix.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "code_page.h"
#include "platform.h"

// The ELF systems (Linux, the BSDs) list their loaded objects with dl_iterate_phdr; macOS has
// no <link.h>, and its dladdr always knows the program.
#if __has_include(<link.h>)
#include <link.h>
#define ORDPLAN_HAVE_DL_ITERATE_PHDR 1
#else
#define ORDPLAN_HAVE_DL_ITERATE_PHDR 0
#endif

// A 32-bit program without 64-bit file offsets fails on files beyond 2 GiB: writing the report
// past it (EFBIG), opening a larger earlier report or input (EOVERFLOW). CMakeLists.txt asks
// for them (_FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "files beyond 2 GiB need 64-bit file offsets (off_t)");

namespace ordplan {

namespace {

// A failed call's errno as a result: the failures that mean a missing file, denied access or
// too many open files by their kind, every other one with its own number (EIO is 5 and EINTR
// 4, yet they are neither denied access nor too many open files); an interruption and a lack
// of room (a full disk, a disk quota, the file-size limit) are told apart by their kinds too.
FileResult Failure(int error) {
  switch (error) {
    case EINTR:
      return FileResult::Interrupted(error);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileResult::NoRoom(error);
    case ENOENT:
      return ErrorFileNotFound;
    case EMFILE:
    case ENFILE:
      return ErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ErrorAccessDenied;
    default:
      return FileResult::System(error);
  }
}

// A lock that another process holds is a file held elsewhere, with the lock's own number.
FileResult LockFailure(int error) {
  return error == EWOULDBLOCK ? FileResult::Locked(error) : Failure(error);
}

// A name in UTF-16 as the system's bytes: UTF-8, and a unit from 0xDC80 to 0xDCFF alone as the
// byte it stands for (ProgramArguments keeps such bytes so).
std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Linux fills a mapping's page table at once (MAP_POPULATE); elsewhere pages come as touched.
#ifdef MAP_POPULATE
constexpr int MapFlags = MAP_SHARED | MAP_POPULATE;
#else
constexpr int MapFlags = MAP_SHARED;
#endif

// Where WithMappedMemory goes back to when the mapping it guards loses a page (SIGBUS), while
// it guards one; a SIGBUS at any other time ends the process as it would have.
sigjmp_buf lostMapping;
volatile std::sig_atomic_t guardingMapping = 0;

void OnBusError(int) {
  if (guardingMapping != 0) {
    guardingMapping = 0;
    ::siglongjmp(lostMapping, 1);
  }
  ::signal(SIGBUS, SIG_DFL);  // the fault repeats and ends the process
}

class PosixFile final : public OsFile {
 public:
  explicit PosixFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixFile() override {
    Unmap();
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  bool MapForReading(std::uint64_t offset, std::size_t size, std::string_view& view) override {
    view = {};
    if (size_ < 0) {
      // First call: only a regular file is mapped, and its size is taken now.
      struct stat status;
      if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) return false;
      size_ = status.st_size;
      struct sigaction action {};
      action.sa_handler = OnBusError;
      sigemptyset(&action.sa_mask);
      if (::sigaction(SIGBUS, &action, nullptr) != 0) return false;
    }
    const std::uint64_t end = static_cast<std::uint64_t>(size_);
    if (offset >= end) return true;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, end - offset));
    if (map_ == nullptr || offset < mapOffset_ || offset + size > mapOffset_ + mapSize_) {
      // A new window from the page that holds `offset`, of Window bytes or what is left.
      Unmap();
      const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
      mapOffset_ = offset & ~(page - 1);
      mapSize_ = static_cast<std::size_t>(std::min<std::uint64_t>(
          std::max<std::uint64_t>(Window, offset + size - mapOffset_), end - mapOffset_));
      void* const map = ::mmap(nullptr, mapSize_, PROT_READ, MapFlags, descriptor_,
                               static_cast<off_t>(mapOffset_));
      if (map == MAP_FAILED) return false;
      map_ = static_cast<char*>(map);
    }
    view = std::string_view(map_ + (offset - mapOffset_), size);
    return true;
  }

  FileResult Read(void* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    for (;;) {
      const ssize_t result = ::read(descriptor_, buffer, size);
      if (result >= 0) {
        got = static_cast<std::size_t>(result);
        return FileSuccess;
      }
      if (errno != EINTR) return Failure(errno);
    }
  }

  FileResult Write(const void* data, std::size_t size, std::size_t& stored) override {
    return WriteOnce(::write, descriptor_, data, size, stored);
  }

  FileResult Close() override {
    Unmap();
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return ::close(descriptor) == 0 ? FileSuccess : Failure(errno);
  }

  // The file system's blocks available to unprivileged users; a file system of no blocks
  // (f_blocks 0: pipes, most pseudo file systems) gives no figures.
  std::uint64_t RoomLeft() override {
    struct statvfs status;
    if (::fstatvfs(descriptor_, &status) != 0 || status.f_blocks == 0) return UnknownRoom;
    const std::uint64_t blocks = status.f_bavail, blockSize = status.f_frsize;
    if (blockSize != 0 && blocks > UnknownRoom / blockSize) return UnknownRoom;
    return blocks * blockSize;
  }

 private:
  // The bytes a mapping spans at most: 16 MiB, so that the pages it holds count little towards
  // the process's memory.
  static constexpr std::size_t Window = std::size_t{16} << 20;

  void Unmap() {
    if (map_ == nullptr) return;
    ::munmap(map_, mapSize_);
    map_ = nullptr;
  }

  int descriptor_;
  off_t size_ = -1;  // the file's size once it is mapped
  char* map_ = nullptr;
  std::uint64_t mapOffset_ = 0;
  std::size_t mapSize_ = 0;
};

// Opens a file of the run: never as the controlling terminal, never inherited by a program
// started later.
int OpenFile(std::u16string_view name, int flags) {
  return ::open(ToUtf8(name).c_str(), flags | O_NOCTTY | O_CLOEXEC, 0666);
}

class PosixFileSystem final : public FileSystem {
 public:
  FileResult CreateForWriting(std::u16string_view name, std::unique_ptr<OsFile>& file) override {
    // Opened without truncating: an existing file is emptied only once this run holds it
    // alone and it is known to be writable.
    const int descriptor = OpenFile(name, O_WRONLY | O_CREAT);
    if (descriptor < 0) return Failure(errno);
    auto opened = std::make_unique<PosixFile>(descriptor);
    // The lock comes before anything is learnt about the file: a run that ends between
    // this run's look at the file and its lock would otherwise leave a report that this
    // run then writes over without emptying it.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) return LockFailure(errno);
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return Failure(errno);
    // A file without any write permission bit is read-only, also for a user (root) whom the
    // system would let write it.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return ErrorAccessDenied;
    // Only a file that holds something is truncated: ext4 treats a truncation to length 0 as
    // a rewrite of the file and forces all of it to disk when it is closed, which would cost
    // a large new report its writing time again.
    if (S_ISREG(status.st_mode) && status.st_size > 0 && ::ftruncate(descriptor, 0) != 0) {
      return Failure(errno);
    }
    file = std::move(opened);
    return FileSuccess;
  }

  FileResult OpenForReading(std::u16string_view name, std::unique_ptr<OsFile>& file) override {
    const int descriptor = OpenFile(name, O_RDONLY);
    if (descriptor < 0) return Failure(errno);
    auto opened = std::make_unique<PosixFile>(descriptor);
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return Failure(errno);
    // A directory opens for reading here; it is no input file.
    if (S_ISDIR(status.st_mode)) return ErrorAccessDenied;
    if (::flock(descriptor, LOCK_SH | LOCK_NB) != 0) return LockFailure(errno);
    file = std::move(opened);
    return FileSuccess;
  }

  FileResult CreateNew(std::u16string_view name, std::unique_ptr<OsFile>& file) override {
    const int descriptor = OpenFile(name, O_WRONLY | O_CREAT | O_EXCL);
    if (descriptor < 0) return errno == EEXIST ? FileResult::Exists(errno) : Failure(errno);
    file = std::make_unique<PosixFile>(descriptor);
    return FileSuccess;
  }

  FileResult Replace(std::u16string_view from, std::u16string_view to) override {
    return ::rename(ToUtf8(from).c_str(), ToUtf8(to).c_str()) == 0 ? FileSuccess : Failure(errno);
  }

  FileResult Remove(std::u16string_view name) override {
    return ::unlink(ToUtf8(name).c_str()) == 0 ? FileSuccess : Failure(errno);
  }

  bool SameFile(std::u16string_view a, std::u16string_view b) override {
    struct stat first, second;
    return ::stat(ToUtf8(a).c_str(), &first) == 0 && ::stat(ToUtf8(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
};

// The code page of the POSIX build: Windows-1250, whose tables live in static storage, so
// that taking it allocates next to nothing.
class PosixCodePage final : public CodePage {
 public:
  bool DecodeCharacter(std::span<const unsigned char> bytes, char16_t& unit) const override {
    return Windows1250().DecodeCharacter(bytes, unit);
  }
  void Encode(std::u16string_view text, std::string& out) const override {
    Windows1250().Encode(text, out);
  }
};

// The executable's file name as the process started, taken by SetUpProcess: the executable may
// be deleted or replaced during the run.
char startName[ExecutableNameRoom];
std::size_t startNameLength = 0;

#if ORDPLAN_HAVE_DL_ITERATE_PHDR
// What FindImage looks for among the loaded objects, and what it found.
struct ImageSearch {
  std::uintptr_t code;
  std::uintptr_t start = 0;
};

// dl_iterate_phdr's callback: the object one of whose loaded segments holds the code; its start
// is that of its lowest segment, on a page boundary, as the loader maps it.
int FindImage(dl_phdr_info* object, std::size_t, void* data) {
  auto& search = *static_cast<ImageSearch*>(data);
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::uintptr_t lowest = UINTPTR_MAX;
  bool holds = false;
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const auto& segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = object->dlpi_addr + segment.p_vaddr;
    lowest = std::min(lowest, begin - begin % page);
    holds = holds || (search.code >= begin && search.code - begin < segment.p_memsz);
  }
  if (!holds) return 0;
  search.start = lowest;
  return 1;
}
#endif

}  // namespace

std::size_t ExecutableNameAtStart(const char* link, const char* invokedAs,
                                  std::span<char> out) noexcept {
  char path[PATH_MAX];
  std::string_view name = "ordplan";
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length > 0) {
    path[length] = '\0';
    name = std::string_view(path, static_cast<std::size_t>(length));
    constexpr std::string_view deleted = " (deleted)";
    struct stat status;
    if (name.ends_with(deleted) && ::stat(path, &status) != 0) name.remove_suffix(deleted.size());
  } else if (invokedAs != nullptr) {
    name = invokedAs;
  }
  name = name.substr(name.find_last_of('/') + 1);
  if (name.empty()) name = "ordplan";
  const std::size_t copied = std::min(name.size(), out.size());
  std::memcpy(out.data(), name.data(), copied);
  return copied;
}

std::uintptr_t ImageStart(const void* code, bool askDladdr) noexcept {
  Dl_info image;
  if (askDladdr && ::dladdr(code, &image) != 0 && image.dli_fbase != nullptr) {
    return reinterpret_cast<std::uintptr_t>(image.dli_fbase);
  }
#if ORDPLAN_HAVE_DL_ITERATE_PHDR
  ImageSearch search{reinterpret_cast<std::uintptr_t>(code)};
  ::dl_iterate_phdr(FindImage, &search);
  return search.start;
#else
  return 0;
#endif
}

FileResult WriteOnce(ssize_t (*write)(int, const void*, std::size_t), int descriptor,
                     const void* data, std::size_t size, std::size_t& stored) {
  const ssize_t result = write(descriptor, data, size);
  if (result < 0) {
    stored = 0;
    return Failure(errno);
  }
  stored = static_cast<std::size_t>(result);
  return FileSuccess;
}

FileResult NothingStoredError() noexcept { return FileResult::System(EIO); }

void SetUpProcess(const char* invokedAs) noexcept {
  // A closed standard stream would be the lowest free descriptor, which the report or the
  // input would then take: the failure message would go into the report. Each one closed is
  // opened on /dev/null (the lowest free descriptor is the one closed); where even that
  // cannot be opened, the root directory holds the place, which no write can reach.
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
    if (opened > 2) ::close(opened);  // the descriptor was opened meanwhile by another thread
  }
  // A write beyond the file-size limit then fails with EFBIG, one into a pipe or FIFO whose
  // reader has gone with EPIPE; both are reported as failed writes. A broken standard error
  // only loses the message.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  startNameLength = ExecutableNameAtStart("/proc/self/exe", invokedAs, startName);
}

std::size_t ExecutableFileName(std::span<char> out) noexcept {
  const std::string_view name =
      startNameLength > 0 ? std::string_view(startName, startNameLength) : "ordplan";
  const std::size_t length = std::min(name.size(), out.size());
  std::memcpy(out.data(), name.data(), length);
  return length;
}

std::uintptr_t ImageBase() noexcept {
  return ImageStart(reinterpret_cast<const void*>(&ImageBase), true);
}

std::string SystemErrorText(int number) {
  std::string text = std::strerror(number);
  while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
  return text;
}

bool WithMappedMemory(void (*access)(void* context), void* context) noexcept {
  if (::sigsetjmp(lostMapping, 1) != 0) return false;
  guardingMapping = 1;
  access(context);
  guardingMapping = 0;
  return true;
}

bool WriteStandardOutput(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t result = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(result));
  }
  return true;
}

std::vector<std::u16string> ProgramArguments(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view bytes = argv[i];
    std::u16string units;
    for (std::size_t at = 0; at < bytes.size();) {
      const unsigned char first = static_cast<unsigned char>(bytes[at]);
      // The length of a well-formed UTF-8 sequence starting here, and its value.
      std::size_t length = first < 0x80                    ? 1
                           : first >= 0xC2 && first < 0xE0 ? 2
                           : first >= 0xE0 && first < 0xF0 ? 3
                           : first >= 0xF0 && first < 0xF5 ? 4
                                                           : 0;
      std::uint32_t value = length == 1   ? first
                            : length == 2 ? first & 0x1Fu
                            : length == 3 ? first & 0x0Fu
                                          : first & 0x07u;
      for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next =
            at + k < bytes.size() ? static_cast<unsigned char>(bytes[at + k]) : 0;
        if ((next & 0xC0) != 0x80) {
          length = 0;
          break;
        }
        value = value << 6 | (next & 0x3Fu);
      }
      const bool shortest = length != 3 || value >= 0x800;
      const bool scalar = (value < 0xD800 || value > 0xDFFF) && value <= 0x10FFFF &&
                          (length != 4 || value >= 0x10000);
      if (length == 0 || !shortest || !scalar) {
        units += static_cast<char16_t>(0xDC00 + first);  // a byte that is no part of UTF-8
        ++at;
        continue;
      }
      if (value >= 0x10000) {
        units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
      } else {
        units += static_cast<char16_t>(value);
      }
      at += length;
    }
    arguments.push_back(std::move(units));
  }
  return arguments;
}

void WriteStandardErrorDirectly(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t result = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(result));
  }
}

SystemServices OpenSystemServices() {
  return SystemServices{std::make_unique<PosixFileSystem>(), std::make_unique<PosixCodePage>()};
}

}  // namespace ordplan
