// The POSIX backend as it serves Linux: the executable's name through /proc/self/exe, the
// location figures counted from the GNU linker's __executable_start, and the room a file
// system says it has.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform.h"
#include "platform_posix.h"

extern "C" char __executable_start;  // the first byte of the loaded executable (GNU ld, lld)

namespace ordplan {
namespace {

namespace fs = std::filesystem;

TEST(LinuxProcess, ExecutableNameFromProc) {
  char name[ExecutableNameRoom];
  EXPECT_EQ(std::string(name, ExecutableNameAtStart("/proc/self/exe", "argv0", name)),
            "ordplan_tests");
  // Where /proc is missing, the name the program was started by.
  EXPECT_EQ(std::string(name, ExecutableNameAtStart("/no/proc/self/exe", "/bin/argv0", name)),
            "argv0");
  SetUpProcess("/bin/argv0");
  EXPECT_EQ(std::string(name, ExecutableFileName(name)), "ordplan_tests");
}

// The image's start is the executable's first byte, as the GNU linker names it, whether dladdr
// tells it (a dynamically linked program) or the loaded segments do (a static one, whose
// dladdr knows nothing); and both ways agree on the code of a library (the C library's write,
// in a shared library unless the program is static).
TEST(LinuxProcess, ImageStartIsTheExecutablesFirstByte) {
  const auto executableStart = reinterpret_cast<std::uintptr_t>(&__executable_start);
  EXPECT_EQ(ImageBase(), executableStart);
  const void* own = reinterpret_cast<const void*>(&ImageBase);
  EXPECT_EQ(ImageStart(own, true), executableStart);
  EXPECT_EQ(ImageStart(own, false), executableStart);
  const void* library = reinterpret_cast<const void*>(&::write);
  EXPECT_NE(ImageStart(library, false), 0u);
  EXPECT_EQ(ImageStart(library, true), ImageStart(library, false));
}

// A real EIO on reading: a process's own memory at address 0 (/proc/self/mem) fails reads
// with it, which is not denied access (5).
TEST(LinuxFiles, ReadThatFailsWithInputOutputError) {
  SystemServices system = OpenSystemServices();
  std::unique_ptr<OsFile> input;
  ASSERT_EQ(system.Files->OpenForReading(u"/proc/self/mem", input), FileSuccess);
  char buffer[16];
  std::size_t got = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), FileResult::System(EIO));
}

// The room a file's file system says it has left: a disk's figures (here the one of the
// temporary directory, as statvfs gives them to an unprivileged user), none for a pipe, whose
// file system has no blocks.
TEST(LinuxFiles, RoomLeft) {
  const fs::path dir = fs::temp_directory_path();
  const std::u16string name = (dir / "ordplan-room-left.prn").u16string();
  SystemServices system = OpenSystemServices();
  std::unique_ptr<OsFile> file;
  ASSERT_EQ(system.Files->CreateForWriting(name, file), FileSuccess);
  struct statvfs status;
  ASSERT_EQ(::statvfs(dir.c_str(), &status), 0);
  const std::uint64_t room = file->RoomLeft();
  fs::remove(dir / "ordplan-room-left.prn");
  const std::uint64_t expected = std::uint64_t{status.f_bavail} * status.f_frsize;
  EXPECT_NE(room, OsFile::UnknownRoom);
  // Other programs may write the disk meanwhile.
  EXPECT_LT(room > expected ? room - expected : expected - room, std::uint64_t{1} << 30);

  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  std::unique_ptr<OsFile> piped;
  const std::string path = "/proc/self/fd/" + std::to_string(pipe[1]);
  ASSERT_EQ(system.Files->CreateForWriting(std::u16string(path.begin(), path.end()), piped),
            FileSuccess);
  EXPECT_EQ(piped->RoomLeft(), OsFile::UnknownRoom);
  piped.reset();
  ::close(pipe[0]);
  ::close(pipe[1]);
}

}  // namespace
}  // namespace ordplan
